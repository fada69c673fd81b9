#pragma once

#include <Qt>
#include <QPoint>
#include <functional>

class QMouseEvent;
class QObject;

// Mouse events as the window's handlers take them: the element that received
// the press, the button, the modifier keys (plus whether it is the second
// press of a double-click) and the position in that element's coordinates.
struct TShiftState {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    bool doubleClick = false;
};

using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

// The four handlers an element sends its mouse input to, and the one that
// opens its popup menu (at a screen position) when the right button goes up.
struct TMouseHandlers {
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;
    std::function<void(QPoint screenPos)> OnContextPopup;
};

// Routes Qt's mouse events to a set of handlers. Qt sends the second press
// of a double-click as a double-click event only; the window's handlers get
// it as the framework delivers it: the double-click, then a press carrying
// the double-click flag.
void DispatchMousePress(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event);
void DispatchMouseDoubleClick(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event);
void DispatchMouseMove(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event);
void DispatchMouseRelease(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event);
