#pragma once

class QWidget;

// How the desktop treats the program's top-level windows: the one place for
// the window-manager marks a window carries (the platform's part is in
// framework/<platform>/DesktopWindow.cpp).

// Keeps `window` out of the taskbar, the pager and the task switcher. Call it
// before the window is first shown: the window manager reads the marks when
// the window maps. SetStaysOnTop keeps them.
void KeepOutOfTaskbar(QWidget* window);

// Sets or clears the stay-on-top hint of a shown or hidden top-level window,
// keeping its place, its visibility and its marks.
void SetStaysOnTop(QWidget* window, bool stayOnTop);
