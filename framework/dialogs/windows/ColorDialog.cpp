// The system's colour dialog (ChooseColor), owned by the window that opens
// it, as Windows programs show it.
#include "framework/dialogs/ColorDialog.h"

#include <QWidget>

#include <windows.h>
#include <commdlg.h>

#include <array>

namespace {

// The custom colours of the run, shared by every colour dialog; the system
// dialog keeps none of its own and nothing saves these.
std::array<COLORREF, 16>& CustomColours()
{
    static std::array<COLORREF, 16> colours = [] {
        std::array<COLORREF, 16> white;
        white.fill(RGB(255, 255, 255));
        return white;
    }();
    return colours;
}

}  // namespace

bool TColorDialog::Execute(QWidget* parent)
{
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof choice;
    // Modal to its owner, which it keeps disabled while it is open.
    choice.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    choice.rgbResult = static_cast<COLORREF>(ColorToRGB(Color));
    choice.lpCustColors = CustomColours().data();
    choice.Flags = CC_RGBINIT;
    if (!ChooseColorW(&choice))
        return false;
    Color = static_cast<int>(choice.rgbResult & 0x00FFFFFFu);
    return true;
}
