// Window-manager marks on X11 (the gadget on Wayland runs through XWayland);
// on other Qt platforms (offscreen) there is nothing to mark, and the
// toolkit's geometry is the position.
#include "framework/DesktopWindow.h"

#include "desktop/desktop_window.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWindow>
#include <QWidget>

#include <string>

namespace {

constexpr char kToolWindow[] = "trashlet.toolWindow";
// The toolkit's position for which SettledScreenPosition last waited, since
// the window was last shown.
constexpr char kSettledFor[] = "trashlet.settledFor";

// The X server connection when the program runs on X11, else null.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Every mark a tool window carries, on its current native window (made here
// when it has none yet).
void MarkNativeWindow(xcb_connection_t* x11, QWidget* window)
{
    const auto id = static_cast<std::uint32_t>(window->winId());
    desktop::mark_as_tool_window(x11, id);
    // Not "caption - application" as the toolkit would have it: the desktop
    // lists the program. The instance name is the desktop entry's, by which
    // desktops match windows to it.
    desktop::name_window(x11, id, QGuiApplication::applicationDisplayName().toStdString(),
                       QGuiApplication::desktopFileName().toStdString(),
                       QGuiApplication::applicationName().toStdString());
}

// Window managers that place every managed window their own way, whatever
// it asks: a wlroots compositor (sway and its kin, for X11 windows through
// XWayland) gives each one a frame and its minimum size, centres it on one
// workspace and moves it back there when it moves itself; i3 frames a
// floating window with a title and a border (the window lands 2,18 off its
// place, again at each map), widens it to its minimum floating width (75) and
// keeps it on one workspace; awesome draws a border of a pixel around it and
// moves it by that at each map. An override-redirect window is left where it
// asks, at its own size and on every workspace; the window manager then does
// nothing else with it (no stacking among windows, no focus of its own).
bool WindowManagerPlacesWindows(xcb_connection_t* x11)
{
    static const bool places = [x11] {
        const std::string name = desktop::window_manager_name(x11);
        return name.starts_with("wlroots") || name == "i3" || name == "awesome";
    }();
    return places;
}

// Marks the window anew each time it is about to be shown (the show event
// comes before the toolkit maps the native window), and asks the window
// manager for every workspace once it is on the screen: some window managers
// (KWin) ignore a desktop that the window set on itself.
class MarkBeforeEachShow final : public QObject {
public:
    explicit MarkBeforeEachShow(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        xcb_connection_t* x11 = X11Connection();
        if (!x11)
            return false;
        if (watched == window_ && event->type() == QEvent::Show) {
            MarkNativeWindow(x11, window_);
            // Mapped again, the window is placed anew by the window manager.
            window_->setProperty(kSettledFor, QVariant());
            // The native window may be a new one (the stay-on-top hint
            // replaces it): watch the one about to be mapped.
            if (QWindow* native = window_->windowHandle(); native && native != watchedNative_) {
                native->installEventFilter(this);
                watchedNative_ = native;
            }
            askPending_ = true;
        } else if (watched == watchedNative_ && event->type() == QEvent::Expose && askPending_ &&
                   watchedNative_->isExposed()) {
            askPending_ = false;
            desktop::ask_for_every_workspace(x11, static_cast<std::uint32_t>(window_->winId()));
        }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWindow> watchedNative_;
    bool askPending_ = false;
};

// QWidget keeps create() and destroy() for its subclasses; these name them
// for any widget.
struct NativeWindowAccess : QWidget {
    using QWidget::create;
    using QWidget::destroy;
};

std::optional<QPoint> ServerPosition(QWidget* window)
{
    xcb_connection_t* x11 = X11Connection();
    if (!x11 || !window->isVisible())
        return std::nullopt;
    const auto at = desktop::window_position(x11, static_cast<std::uint32_t>(window->winId()));
    if (!at)
        return std::nullopt;
    QPoint position(at->x, at->y);
    // The server counts device pixels; the program logical ones. Under the
    // toolkit's scaling a screen's top left corner is the same in both.
    if (const QScreen* screen = window->screen(); screen && screen->devicePixelRatio() != 1.0) {
        const QPoint origin = screen->geometry().topLeft();
        position = origin + ((position - origin).toPointF() / screen->devicePixelRatio()).toPoint();
    }
    return position;
}

}  // namespace

void MakeToolWindow(QWidget* window)
{
    xcb_connection_t* x11 = X11Connection();
    if (!window->property(kToolWindow).toBool()) {
        window->setProperty(kToolWindow, true);
        window->installEventFilter(new MarkBeforeEachShow(window));
        if (x11 && WindowManagerPlacesWindows(x11))
            window->setWindowFlag(Qt::X11BypassWindowManagerHint);
    }
    if (x11)
        MarkNativeWindow(x11, window);
}

void SetStaysOnTop(QWidget* window, bool stayOnTop)
{
    // Changing the hint hides the window, and on X11 Qt would replace its
    // native window only when it is shown again, dropping the marks. Make the
    // new native window now, mark it, then show it again at its place.
    const bool wasVisible = window->isVisible();
    const QRect place = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    if (xcb_connection_t* x11 = X11Connection()) {
        (window->*&NativeWindowAccess::destroy)(true, true);
        (window->*&NativeWindowAccess::create)(0, true, true);
        if (window->property(kToolWindow).toBool())
            MarkNativeWindow(x11, window);
    }
    window->setGeometry(place);
    window->setProperty(kSettledFor, QVariant());
    if (wasVisible)
        window->show();
}

QPoint ScreenPosition(QWidget* window)
{
    return ServerPosition(window).value_or(window->pos());
}

QPoint SettledScreenPosition(QWidget* window)
{
    if (!X11Connection() || !window->isVisible())
        return window->pos();
    const QPoint asked = window->pos();
    std::optional<QPoint> at = ServerPosition(window);
    const QVariant settledFor = window->property(kSettledFor);
    if (at && settledFor.isValid() && settledFor.toPoint() == asked)
        return *at;
    // The window manager maps a window just shown (a new native window, or
    // one shown again) and carries out a move, or refuses it, in its own time.
    constexpr int kMovePatienceMs = 250;
    constexpr int kMapPatienceMs = 1000;
    QElapsedTimer waited;
    waited.start();
    while ((!at && waited.elapsed() < kMapPatienceMs) || (at && *at != asked && waited.elapsed() < kMovePatienceMs)) {
        QThread::msleep(5);
        at = ServerPosition(window);
    }
    if (at)
        window->setProperty(kSettledFor, asked);
    return at.value_or(asked);
}
