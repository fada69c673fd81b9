// Window-manager marks on X11 (the gadget on Wayland runs through XWayland);
// on other Qt platforms (offscreen) there is nothing to mark.
#include "framework/DesktopWindow.h"

#include "shell/linux/desktop_window.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

constexpr char kKeptOutOfTaskbar[] = "trashlet.keptOutOfTaskbar";

// The X server connection when the program runs on X11, else null.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Every mark a kept-out window carries, on its current native window (made
// here when it has none yet).
void MarkNativeWindow(xcb_connection_t* x11, QWidget* window)
{
    shell::mark_as_tool_window(x11, static_cast<std::uint32_t>(window->winId()));
}

// QWidget keeps create() and destroy() for its subclasses; these name them
// for any widget.
struct NativeWindowAccess : QWidget {
    using QWidget::create;
    using QWidget::destroy;
};

}  // namespace

void KeepOutOfTaskbar(QWidget* window)
{
    window->setProperty(kKeptOutOfTaskbar, true);
    if (xcb_connection_t* x11 = X11Connection())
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
        if (window->property(kKeptOutOfTaskbar).toBool())
            MarkNativeWindow(x11, window);
    }
    window->setGeometry(place);
    if (wasVisible)
        window->show();
}
