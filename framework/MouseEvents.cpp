/*
 * Turns Qt mouse events into handler calls with the sender, the button, the shift state and
 * whole-pixel positions. Each dispatcher accepts its event first, which keeps Qt from offering it
 * to the parent widget even when no handler is set. The press, move, release and double-click
 * handlers are optional and run through Application->Guard.
 */
#include "framework/MouseEvents.h"

#include "framework/Application.h"

#include <QMouseEvent>

namespace {

TShiftState ShiftOf(const QMouseEvent* event, bool doubleClick)
{
    // Qt's buttons() lists what is held after the event, so on a release the released button is
    // already missing from it; handlers get that one as a separate argument.
    return TShiftState{event->modifiers(), event->buttons(), doubleClick};
}

int X(const QMouseEvent* event) { return qRound(event->position().x()); }
int Y(const QMouseEvent* event) { return qRound(event->position().y()); }

}  // namespace

void DispatchMousePress(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event)
{
    event->accept();
    if (handlers.OnMouseDown)
        Application->Guard([&] { handlers.OnMouseDown(sender, event->button(), ShiftOf(event, false), X(event), Y(event)); });
}

void DispatchMouseDoubleClick(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event)
{
    event->accept();
    // A left double-click calls OnDblClick and then OnMouseDown with the flag set; with another
    // button only the flagged OnMouseDown follows.
    if (event->button() == Qt::LeftButton && handlers.OnDblClick)
        Application->Guard([&] { handlers.OnDblClick(sender); });
    if (handlers.OnMouseDown)
        Application->Guard([&] { handlers.OnMouseDown(sender, event->button(), ShiftOf(event, true), X(event), Y(event)); });
}

void DispatchMouseMove(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event)
{
    event->accept();
    if (handlers.OnMouseMove)
        Application->Guard([&] { handlers.OnMouseMove(sender, ShiftOf(event, false), X(event), Y(event)); });
}

void DispatchMouseRelease(QObject* sender, const TMouseHandlers& handlers, QMouseEvent* event)
{
    event->accept();
    const QPoint screenPos = event->globalPosition().toPoint();
    if (handlers.OnMouseUp)
        Application->Guard([&] { handlers.OnMouseUp(sender, event->button(), ShiftOf(event, false), X(event), Y(event)); });
    // The menu opens on the right button's release, after the release has
    // been handled.
    if (event->button() == Qt::RightButton && handlers.OnContextPopup)
        handlers.OnContextPopup(screenPos);
}
