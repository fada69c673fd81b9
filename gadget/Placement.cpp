// Dragging the gadget with the left button, the position lock, the default
// place and the stay-on-top state.
#include "gadget/Unit1.h"

#include "framework/DesktopWindow.h"
#include "framework/Menus.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The primary display's size in pixels, read anew at each use.
QSize ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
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
    // The gadget's size in the limits is the constant 64, whatever the
    // window's size.
    constexpr int kGadgetSize = 64;
    const QSize screen = ScreenSize();
    // From where the display server has the window, which the event's
    // coordinates are relative to: where the window manager refuses a move,
    // the window stays and the asked-for position does not run away.
    const QPoint window = ScreenPosition(this);
    int newLeft = window.x() + X - FDragX;
    int newTop = window.y() + Y - FDragY;
    if (newLeft < 0)
        newLeft = 0;
    else if (newLeft > screen.width() - kGadgetSize)
        newLeft = screen.width() - kGadgetSize;
    if (newTop < 0)
        newTop = 0;
    else if (newTop > screen.height() - kGadgetSize)
        newTop = screen.height() - kGadgetSize;
    move(newLeft, newTop);
}

void TForm1::FormMouseUp(QObject*, Qt::MouseButton, TShiftState, int, int)
{
    FDragX = -1;
    SaveSettings();
}

void TForm1::Default1Click(QObject*)
{
    const QSize screen = ScreenSize();
    move(screen.width() - width(), screen.height() - height());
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
