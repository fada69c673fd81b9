#pragma once

#include <QPoint>

class QWidget;

// How the desktop treats the program's top-level windows: the one place for
// the window-manager marks a window carries and for where the display server
// has it (the platform's part is in framework/<platform>/DesktopWindow.cpp).

// Makes `window` a tool window that lives on the desktop: no taskbar button,
// no pager or task-switcher entry, on every workspace, and listed by the
// desktop under the application's display name, whatever its caption. The
// marks are set again before each time the window is shown (the window
// manager drops them when it is hidden) and on each new native window.
void MakeToolWindow(QWidget* window);

// Sets or clears the stay-on-top hint of a shown or hidden top-level window,
// keeping its place, its visibility and its marks.
void SetStaysOnTop(QWidget* window, bool stayOnTop);

// Where the display server has the window's top left corner now. It can
// differ from the toolkit's geometry while a move asked for is on its way,
// and for good where the window manager refuses or changes moves.
QPoint ScreenPosition(QWidget* window);

// The same once the window manager has answered the last move asked for:
// waits for that a moment (at most a quarter of a second, and only once per
// move). For saving the position: the one saved is where the window is.
QPoint SettledScreenPosition(QWidget* window);
