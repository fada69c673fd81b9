#pragma once

#include <QIcon>
#include <QString>
#include <QObject>
#include <functional>
#include <optional>
#include <QPoint>

class QSystemTrayIcon;
class QWidget;
class TPopupMenu;
class TrayHostWatch;

// The icon in the notification area as a component of the framework. To a Qt
// reader: a QSystemTrayIcon (or the legacy tray's icon where the host is
// GNOME Shell), with OnClick for its activated() signal and a popup menu
// property. It shows `icon` (for a StatusNotifierItem host, its theme name
// and its pictures). A left click (press and release over
// the icon; a double-click counts once) raises OnClick; a right press opens
// PopupMenu at the cursor, with the main window brought to the front first,
// or the tray host shows it (see SetPopupMenu).
// Visible from creation; removed from the notification area when destroyed.
// The notification area gets the icon once its owner has drawn its first
// picture (an owner that is not drawn: a moment later), with the visibility
// set by then: the window's first picture does not wait for the tray. Where
// no notification area runs yet, the icon comes with the first one that
// starts, of either kind.
class TCoolTrayIcon final : public QObject {
public:
    TCoolTrayIcon(QWidget* owner, const QString& name, const QIcon& icon);
    ~TCoolTrayIcon() override;

    bool IconVisible() const { return visible_; }
    void SetIconVisible(bool visible);

    // The menu of a right click on the icon. A StatusNotifierItem host (Xfce's
    // panel, KDE, GNOME with AppIndicator) draws its items' menus itself: the
    // menu is handed to it and reaches it over DBusMenu. An XEmbed tray gets
    // it opened at the cursor.
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    std::function<void()> OnClick;
    // General-purpose integer of the component; the program keeps its
    // hidden-window flag here.
    int Tag = 0;

    // Shows / hides the main window (the owner).
    void ShowMainForm();
    void HideMainForm();


    // What a right press over the icon does (also reachable from tests).
    void OpenPopupAtCursor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adds the icon to the notification area; once.
    void CreateNativeIcon();
    void ApplyPopupMenu();
    void WatchEmbeddedIcon();
    void ForgetEmbeddedIcon(QObject* window);
    // Watches for a notification area that comes later, while the icon
    // waits for one or docks in the legacy tray itself.
    void WatchTrayHosts();

    QWidget* owner_;
    // The XEmbed icon window, when the tray is an XEmbed one: its clicks are
    // read from its own mouse events, since Qt reports a left press there.
    QWidget* embedded_ = nullptr;
    bool leftPressed_ = false;
    // Where the right press on the XEmbed icon window was, for the menu it
    // opens; none for a StatusNotifierItem's ContextMenu (the cursor then).
    std::optional<QPoint> rightPressAt_;
    QIcon picture_;
    // Null until the notification area has the icon.
    QSystemTrayIcon* icon_ = nullptr;
    bool visible_ = false;
    TPopupMenu* popupMenu_ = nullptr;
    bool hostDrawsMenu_ = false;
    // Where the tray host wants the legacy tray (GNOME Shell's), the icon is
    // a window of the program's own docked there, and no QSystemTrayIcon.
    bool legacyHost_ = false;
    QWidget* legacyIcon_ = nullptr;
    TrayHostWatch* hostWatch_ = nullptr;
};
