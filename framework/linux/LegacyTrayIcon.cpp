#include "framework/LegacyTrayIcon.h"

#include "desktop/desktop_window.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

// The program that owns org.kde.StatusNotifierWatcher, by its process name;
// empty when none does or the bus cannot say.
QByteArray StatusNotifierHostProgram()
{
    const QString name = QStringLiteral("trashlet-tray-host");
    uint pid = 0;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (bus.isConnected() && bus.interface()) {
            const auto reply = bus.interface()->servicePid(QStringLiteral("org.kde.StatusNotifierWatcher"));
            if (reply.isValid())
                pid = reply.value();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    if (pid == 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// The icon's window: the tray gives it its size and maps it.
class LegacyTrayWindow final : public QWidget {
public:
    LegacyTrayWindow(const QIcon& icon, bool translucent)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
          icon_(icon),
          translucent_(translucent)
    {
        // Drawn over the tray's own background where the tray composes its
        // icons (GNOME Shell's does); elsewhere on the window's own.
        if (translucent_)
            setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_AlwaysShowToolTips);
        // A tray sizes its icons by their size hints: GNOME Shell's gives a
        // window without a minimum size one pixel's width. With a minimum
        // (as GTK's status icons carry) every tray shows it at its icon size.
        setMinimumSize(kMinimumSize, kMinimumSize);
        resize(22, 22);
    }

    // The tray maps the window, so the toolkit takes it for hidden and never
    // paints it: the picture is the window's background, which the X server
    // draws, made anew at each size the tray gives.
    void ShowPicture()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return;
        QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(translucent_ ? QColor(Qt::transparent) : palette().color(QPalette::Window));
        {
            QPainter painter(&picture);
            icon_.paint(&painter, picture.rect());
        }
        desktop::set_window_picture(x11->connection(), static_cast<std::uint32_t>(winId()), picture.width(),
                                    picture.height(), reinterpret_cast<const std::uint32_t*>(picture.constBits()));
    }

protected:
    void resizeEvent(QResizeEvent*) override { ShowPicture(); }

private:
    static constexpr int kMinimumSize = 16;
    QIcon icon_;
    bool translucent_;
};

}  // namespace

bool HostWantsLegacyTrayIcon()
{
    return StatusNotifierHostProgram() == "gnome-shell";
}

QWidget* NewLegacyTrayIcon(const QIcon& icon)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return nullptr;
    auto* window = new LegacyTrayWindow(icon, desktop::tray_takes_translucent_icons(x11->connection()));
    window->ShowPicture();
    if (!desktop::request_tray_dock(x11->connection(), static_cast<std::uint32_t>(window->winId()))) {
        delete window;
        return nullptr;
    }
    return window;
}
