// On X11 a legacy tray is the owner of the _NET_SYSTEM_TRAY_S0 selection,
// which announces itself with a MANAGER message to the root window; a
// StatusNotifierItem host is a StatusNotifierWatcher on the session bus that
// says a host has registered with it (KDE's watcher, in kded5, runs before
// plasmashell registers its host, and Qt takes a watcher without a host for
// none). Both are followed by their events, so a gadget waiting for a tray
// costs nothing while none comes: the MANAGER message, a watcher taking its
// name on the bus, and the watcher's signals that a host registered or went
// (which, without a meta-object compiler, start a timer through its start()
// slot), with a question every five seconds while no host has come, for a
// watcher whose signals do not arrive. Only in the first seconds is the
// tray's owner also looked at, for a tray that announced itself before the
// watch began.
#include "framework/TrayHost.h"

#include "desktop/desktop_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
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

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// A watcher that does not answer in this time counts as none.
constexpr int kBusPatienceMs = 500;
// How long, and how often, the legacy tray's owner is looked at after the
// watch begins.
constexpr int kLookEveryMs = 1000;
constexpr int kLooks = 5;
constexpr int kAskNowAndThenMs = 5000;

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
        QObject::connect(&look_, &QTimer::timeout, watch, [this] {
            LookForLegacyTray();
            if (++looks_ >= kLooks)
                look_.stop();
        });
        look_.start(kLookEveryMs);

        // A watcher that comes may have its host already (a panel that
        // brings its own); one that is there gets a host later.
        askSoon_.setSingleShot(true);
        askSoon_.setInterval(0);
        QObject::connect(&askSoon_, &QTimer::timeout, watch, [this] { AskForItemHost(); });
        QDBusConnection bus = QDBusConnection::sessionBus();
        watcherWatch_.setConnection(bus);
        watcherWatch_.addWatchedService(kWatcherName);
        watcherWatch_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(&watcherWatch_, &QDBusServiceWatcher::serviceOwnerChanged, watch,
                         [this](const QString&, const QString&, const QString& newOwner) {
                             if (newOwner.isEmpty())
                                 itemHost_ = false;  // the watcher went, and its hosts with it
                             else
                                 askSoon_.start();
                         });
        for (const char* change : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(kWatcherName, QStringLiteral("/StatusNotifierWatcher"), kWatcherName,
                        QString::fromLatin1(change), &askSoon_, SLOT(start()));
        askSoon_.start();
        // Not every watcher's signal reaches us (kded5's did not, here), so
        // while none has a host it is also asked now and then.
        QObject::connect(&askNowAndThen_, &QTimer::timeout, watch, [this] {
            if (!itemHost_)
                AskForItemHost();
        });
        askNowAndThen_.start(kAskNowAndThenMs);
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
        if (asking_) {
            askAgain_ = true;  // what changed meanwhile is asked after this answer
            return;
        }
        asking_ = true;
        auto* answer = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(::AskForItemHost(), kBusPatienceMs), watch_);
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, watch_, [this, answer] {
            answer->deleteLater();
            asking_ = false;
            if (askAgain_) {
                askAgain_ = false;
                askSoon_.start();
            }
            const bool host = SaysHostRegistered(answer->reply());
            const bool came = host && !itemHost_;
            itemHost_ = host;
            if (came)
                onHostCame_(TrayHostKind::StatusNotifierHost);
        });
    }

    TrayHostWatch* watch_;
    std::function<void(TrayHostKind)> onHostCame_;
    QTimer look_;
    int looks_ = 0;
    QTimer askSoon_;
    QTimer askNowAndThen_;
    QDBusServiceWatcher watcherWatch_;
    bool legacyTray_ = false;
    bool itemHost_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
};

TrayHostWatch::TrayHostWatch(QObject* parent, std::function<void(TrayHostKind)> onHostCame)
    : QObject(parent), watches_(std::make_unique<Watches>(this, std::move(onHostCame)))
{
}

TrayHostWatch::~TrayHostWatch() = default;
