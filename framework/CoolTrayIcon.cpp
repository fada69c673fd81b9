#include "framework/CoolTrayIcon.h"

#include "framework/Application.h"
#include "framework/LegacyTrayIcon.h"
#include "framework/Log.h"
#include "framework/Menus.h"
#include "framework/TrayHost.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

// The latest an owner that is not drawn (a window placed off the screen gets
// no picture to draw) gets its icon: this long after the icon's creation, or
// as soon as the event loop runs when start-up took longer.
constexpr int kUndrawnOwnerIconDelayMs = 200;
// How long the icon waits, after a first tray host came, for another.
constexpr int kSecondHostDelayMs = 1000;

}  // namespace

TCoolTrayIcon::TCoolTrayIcon(QWidget* owner, const QString& name, const QIcon& icon)
    : QObject(owner), owner_(owner), picture_(icon)
{
    setObjectName(name);
    visible_ = true;
    owner_->installEventFilter(this);
    QTimer::singleShot(kUndrawnOwnerIconDelayMs, this, &TCoolTrayIcon::CreateNativeIcon);
}

TCoolTrayIcon::~TCoolTrayIcon()
{
    if (icon_)
        icon_->hide();
    delete legacyIcon_;
}

void TCoolTrayIcon::CreateNativeIcon()
{
    if (icon_ || legacyHost_)
        return;
    owner_->removeEventFilter(this);
    if (!TrayHostRuns()) {
        if (!hostWatch_)
            qCInfo(lcTrashlet) << "tray icon: no notification area yet; the icon comes with the first one";
        WatchTrayHosts();
        return;
    }
    if (HostWantsLegacyTrayIcon()) {
        qCInfo(lcTrashlet) << "tray icon: GNOME Shell's AppIndicator host opens an item's menu on a left click;"
                              " the icon docks in its legacy tray";
        legacyHost_ = true;
        // The icon docks again in a legacy tray that starts (again) later.
        WatchTrayHosts();
        SetIconVisible(visible_);
        return;
    }
    // Qt's own icon docks again in an XEmbed tray that starts again, and
    // registers again with a StatusNotifierWatcher that does.
    if (hostWatch_) {
        hostWatch_->deleteLater();
        hostWatch_ = nullptr;
    }
    icon_ = new QSystemTrayIcon(picture_, this);
    // No tooltip: the icon carries no hint text.
    icon_->setToolTip(QString());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            // An XEmbed icon's click is taken from its release instead. Qt
            // docks a new icon window when the tray host comes (back) after
            // the icon was shown; this press is the first sign of it.
            if (!embedded_)
                WatchEmbeddedIcon();
            if (embedded_)
                leftPressed_ = true;
            else if (OnClick)
                Application->Guard(OnClick);
            break;
        case QSystemTrayIcon::Context:
            // A host that draws the item's menu itself (Xfce's, LXQt's and
            // KDE's panels, GNOME's AppIndicator) never asks for it; one that
            // draws none (swaybar) calls the item's ContextMenu, which Qt
            // reports as this, as it reports a right press on an XEmbed icon.
            // That press comes from inside the icon window's own mouse
            // handler. A command chosen from the menu may destroy that
            // window (Trayicon off, a tray host that comes back), so the menu
            // opens once the press has been handled, never inside it.
            QTimer::singleShot(0, this, &TCoolTrayIcon::OpenPopupAtCursor);
            break;
        default:
            // The second click of a double-click raises nothing more.
            break;
        }
    });
    ApplyPopupMenu();
    SetIconVisible(visible_);
}

void TCoolTrayIcon::WatchTrayHosts()
{
    if (hostWatch_)
        return;
    hostWatch_ = new TrayHostWatch(this, [this](TrayHostKind kind) {
        if (!icon_ && !legacyHost_) {
            // A desktop's hosts of both kinds come within a moment of each
            // other (GNOME Shell's watcher and legacy tray, Plasma's watcher
            // and its proxy for XEmbed icons); the choice waits for both.
            QTimer::singleShot(kSecondHostDelayMs, this, &TCoolTrayIcon::CreateNativeIcon);
        } else if (legacyHost_ && kind == TrayHostKind::LegacyTray && visible_) {
            qCInfo(lcTrashlet) << "tray icon: a legacy tray started; the icon docks there";
            SetIconVisible(true);
        }
    });
}

void TCoolTrayIcon::SetIconVisible(bool visible)
{
    visible_ = visible;
    if (legacyHost_) {
        // A new window docks each time the icon is turned on; it takes its
        // clicks as an XEmbed icon of Qt's does.
        if (legacyIcon_)
            legacyIcon_->deleteLater();
        legacyIcon_ = visible ? NewLegacyTrayIcon(picture_) : nullptr;
        embedded_ = legacyIcon_;
        leftPressed_ = false;
        if (legacyIcon_)
            legacyIcon_->installEventFilter(this);
        else if (visible)
            qCInfo(lcTrashlet) << "tray icon: no legacy tray to dock in";
        return;
    }
    if (!icon_)
        return;
    icon_->setVisible(visible);
    WatchEmbeddedIcon();
}

void TCoolTrayIcon::SetPopupMenu(TPopupMenu* menu)
{
    popupMenu_ = menu;
    if (icon_)
        ApplyPopupMenu();
}

void TCoolTrayIcon::ApplyPopupMenu()
{
    // Qt gives the menu a platform menu, exported over DBusMenu, only where
    // the icon is a StatusNotifierItem. On an XEmbed tray a context menu
    // would pop up by itself inside the icon window's press handler, where a
    // command must not run, so the icon keeps none there.
    icon_->setContextMenu(popupMenu_);
    hostDrawsMenu_ = popupMenu_ && popupMenu_->platformMenu();
    if (!hostDrawsMenu_)
        icon_->setContextMenu(nullptr);
}

void TCoolTrayIcon::WatchEmbeddedIcon()
{
    // Qt docks a small top-level window of its own into an XEmbed tray and
    // makes a new one each time the icon is shown.
    embedded_ = nullptr;
    leftPressed_ = false;
    if (!visible_)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            embedded_ = window;
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this, &TCoolTrayIcon::ForgetEmbeddedIcon, Qt::UniqueConnection);
        }
    }
    if (!embedded_)
        qCInfo(lcTrashlet) << "tray icon: no docked icon window of Qt's found; clicks come from QSystemTrayIcon";
}

void TCoolTrayIcon::ForgetEmbeddedIcon(QObject* window)
{
    if (embedded_ == window) {
        embedded_ = nullptr;
        leftPressed_ = false;
    }
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == owner_) {
        // The icon comes once the first picture is on the screen.
        if (event->type() == QEvent::Paint) {
            owner_->removeEventFilter(this);
            QTimer::singleShot(0, this, &TCoolTrayIcon::CreateNativeIcon);
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched != embedded_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt reports a right press on its own icon window; on the legacy
        // icon's window it is read here, and the menu opens once the press
        // has been handled.
        if (mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress) {
            // The menu opens where the press was. GNOME Shell's legacy tray
            // on Wayland hands the icon a press of its own making, while
            // the X server's pointer is wherever it last was over an X
            // window.
            rightPressAt_ = mouse->globalPosition().toPoint();
            if (embedded_ == legacyIcon_)
                QTimer::singleShot(0, this, &TCoolTrayIcon::OpenPopupAtCursor);
        }
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                leftPressed_ = true;
            } else if (event->type() == QEvent::MouseButtonDblClick) {
                // The second press of a double-click raises no click.
                leftPressed_ = false;
            } else {
                const bool over = embedded_->rect().contains(mouse->position().toPoint());
                if (leftPressed_ && over && OnClick)
                    Application->Guard(OnClick);
                leftPressed_ = false;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TCoolTrayIcon::ShowMainForm()
{
    owner_->show();
}

void TCoolTrayIcon::HideMainForm()
{
    owner_->hide();
}

void TCoolTrayIcon::OpenPopupAtCursor()
{
    const QPoint at = rightPressAt_.value_or(QCursor::pos());
    rightPressAt_.reset();
    Application->ProcessMessages();
    if (owner_->isVisible()) {
        owner_->raise();
        owner_->activateWindow();
    }
    if (popupMenu_)
        popupMenu_->Popup(at);
}
