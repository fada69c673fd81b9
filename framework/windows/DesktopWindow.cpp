// Windows: a tool window (WS_EX_TOOLWINDOW) has no taskbar button and no
// place in the task switcher; it shows on every virtual desktop and is listed
// by nothing. Moves are carried out as asked, so the toolkit's geometry is
// where the window is.
#include "framework/DesktopWindow.h"

#include "desktop/desktop_window.h"

#include <QRect>
#include <QWidget>

void MakeToolWindow(QWidget* window)
{
    // winId() makes the native window if there is none yet.
    desktop::windows::add_tool_window_style(reinterpret_cast<void*>(window->winId()));
}

void SetStaysOnTop(QWidget* window, bool stayOnTop)
{
    // Changing the hint may give the widget a new native window and hides
    // it: mark the window again and show it at its place.
    const bool wasVisible = window->isVisible();
    const QRect place = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    MakeToolWindow(window);
    window->setGeometry(place);
    if (wasVisible)
        window->show();
}

QPoint ScreenPosition(QWidget* window)
{
    return window->pos();
}

QPoint SettledScreenPosition(QWidget* window)
{
    return window->pos();
}
