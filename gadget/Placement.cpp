// Dragging the gadget with the left button, the position lock, the default
// place and the stay-on-top state.
#include "gadget/Unit1.h"

#include "framework/DesktopWindow.h"
#include "framework/Menus.h"
#include "gadget/PlacementRules.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The primary display's rectangle in logical pixels, its position included,
// read anew at each use.
QRect PrimaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

void TForm1::FormMouseDown(QObject*, Qt::MouseButton Button, TShiftState, int X, int Y)
{
    if (Button == Qt::LeftButton) {
        FDragX = X;
        FDragY = Y;
        return;
    }
    // Right and middle presses recount first, so the menu that opens on
    // the right release matches the trash.
    RefreshBin();
}

void TForm1::FormMouseMove(QObject*, TShiftState, int X, int Y)
{
    if (FDragX == -1 || Lock1->Checked())
        return;
    // From where the display server has the window, which the event's
    // coordinates are relative to: where the window manager refuses a move,
    // the window stays and the asked-for position does not run away.
    const QPoint window = ScreenPosition(this);
    move(KeepWithinScreen(PrimaryScreenRect(), QPoint(window.x() + X - FDragX, window.y() + Y - FDragY)));
}

void TForm1::FormMouseUp(QObject*, Qt::MouseButton, TShiftState, int, int)
{
    FDragX = -1;
    SaveSettings();
}

void TForm1::Default1Click(QObject*)
{
    move(BottomRightCorner(PrimaryScreenRect(), size()));
    SaveSettings();
}

void TForm1::Lock1Click(QObject*)
{
    Lock1->SetChecked(!Lock1->Checked());
    SaveSettings();
}

void TForm1::AlwaysTop1Click(QObject*)
{
    ApplyStayOnTop(!AlwaysTop1->Checked());
    AlwaysTop1->SetChecked(!AlwaysTop1->Checked());
    RegisterDropTarget();
    SaveSettings();
}
