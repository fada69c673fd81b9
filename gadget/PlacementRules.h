#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the gadget may go on the primary screen, as pure rules over the
// screen's rectangle: the primary screen need not start at 0,0 (on X11 a
// monitor left of it or above it moves it), so every limit is counted from
// its own edges.

// The gadget's size in the drag limits: the constant 64, whatever the
// window's size.
inline constexpr int kDragLimitSize = 64;

// A drag's asked-for top left corner, kept within `screen`: below the left
// or top edge it goes to that edge, past the right or bottom edge to the
// edge less 64. Each coordinate on its own, left and top first.
QPoint KeepWithinScreen(const QRect& screen, QPoint asked);

// Position > Default: the window's bottom right corner on the screen's.
QPoint BottomRightCorner(const QRect& screen, QSize window);
