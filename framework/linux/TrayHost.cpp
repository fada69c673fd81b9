// On X11 a legacy tray is the owner of the _NET_SYSTEM_TRAY_S0 selection,
// which announces itself with a MANAGER message to the root window; a
// StatusNotifierItem host is a StatusNotifierWatcher on the session bus that
// says a host has registered with it (KDE's watcher, in kded5, runs before
// plasmashell registers its host, and Qt takes a watcher without a host for
// none). The watcher has no signal Qt's bus classes can take without a
// meta-object compiler, so it is asked once a second, without waiting; the
// tray's owner is looked at as often.
#include "framework/TrayHost.h"

#include "desktop/desktop_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

desktop::X11Connection X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QDBusMessage AskForItemHost()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    return ask;
}

bool SaysHostRegistered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// A watcher that does not answer in this time counts as none.
constexpr int kBusPatienceMs = 500;
constexpr int kAskEveryMs = 1000;

}  // namespace

bool TrayHostRuns()
{
    const desktop::X11Connection x11 = X11Connection();
    if (!x11)
        return true;
    if (desktop::legacy_tray_owner(x11) != 0)
        return true;
    return SaysHostRegistered(QDBusConnection::sessionBus().call(AskForItemHost(), QDBus::Block, kBusPatienceMs));
}

struct TrayHostWatch::Watches final : QAbstractNativeEventFilter {
    Watches(TrayHostWatch* watch, std::function<void(TrayHostKind)> onHostCame)
        : watch_(watch), onHostCame_(std::move(onHostCame))
    {
        if (const desktop::X11Connection x11 = X11Connection()) {
            desktop::watch_tray_managers(x11);
            QCoreApplication::instance()->installNativeEventFilter(this);
            legacyTray_ = desktop::legacy_tray_owner(x11) != 0;
        }
        QObject::connect(&timer_, &QTimer::timeout, watch, [this] {
            LookForLegacyTray();
            AskForItemHost();
        });
        timer_.start(kAskEveryMs);
    }
    ~Watches() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // Told from inside the event's dispatch: the icon docks after it.
        if (type == "xcb_generic_event_t" && desktop::is_new_tray_manager(X11Connection(), message)) {
            legacyTray_ = true;
            QTimer::singleShot(0, watch_, [this] { onHostCame_(TrayHostKind::LegacyTray); });
        }
        return false;
    }

    // A tray whose announcement came before the watch (i3bar takes the
    // selection as i3 starts, with the program) is found by looking.
    void LookForLegacyTray()
    {
        const desktop::X11Connection x11 = X11Connection();
        if (!x11)
            return;
        const bool runs = desktop::legacy_tray_owner(x11) != 0;
        const bool came = runs && !legacyTray_;
        legacyTray_ = runs;
        if (came)
            onHostCame_(TrayHostKind::LegacyTray);
    }

    void AskForItemHost()
    {
        // A watcher that hangs holds up nothing: the answer comes when it comes.
        if (asking_)
            return;
        asking_ = true;
        auto* answer = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(::AskForItemHost(), kBusPatienceMs), watch_);
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, watch_, [this, answer] {
            answer->deleteLater();
            asking_ = false;
            const bool host = SaysHostRegistered(answer->reply());
            const bool came = host && !itemHost_;
            itemHost_ = host;
            if (came)
                onHostCame_(TrayHostKind::StatusNotifierHost);
        });
    }

    TrayHostWatch* watch_;
    std::function<void(TrayHostKind)> onHostCame_;
    QTimer timer_;
    bool legacyTray_ = false;
    bool itemHost_ = false;
    bool asking_ = false;
};

TrayHostWatch::TrayHostWatch(QObject* parent, std::function<void(TrayHostKind)> onHostCame)
    : QObject(parent), watches_(std::make_unique<Watches>(this, std::move(onHostCame)))
{
}

TrayHostWatch::~TrayHostWatch() = default;
