// The plain value of a colour, system colours resolved: shared by the colour
// dialog of every platform.
#include "framework/dialogs/ColorDialog.h"

#include "framework/ColorRef.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <array>
#include <cstdint>
#include <optional>

namespace {

struct SystemColour {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colour indexes (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30) and the
// palette entries that play their part here.
constexpr std::array<std::optional<SystemColour>, 31> kSystemColours{{
    SystemColour{QPalette::Active, QPalette::Button},           // scroll bar
    SystemColour{QPalette::Active, QPalette::Dark},             // desktop
    SystemColour{QPalette::Active, QPalette::Highlight},        // active caption
    SystemColour{QPalette::Inactive, QPalette::Highlight},      // inactive caption
    SystemColour{QPalette::Active, QPalette::Window},           // menu
    SystemColour{QPalette::Active, QPalette::Base},             // window
    SystemColour{QPalette::Active, QPalette::Shadow},           // window frame
    SystemColour{QPalette::Active, QPalette::WindowText},       // menu text
    SystemColour{QPalette::Active, QPalette::Text},             // window text
    SystemColour{QPalette::Active, QPalette::HighlightedText},  // caption text
    SystemColour{QPalette::Active, QPalette::Button},           // active border
    SystemColour{QPalette::Inactive, QPalette::Button},         // inactive border
    SystemColour{QPalette::Active, QPalette::Dark},             // application workspace
    SystemColour{QPalette::Active, QPalette::Highlight},        // highlight
    SystemColour{QPalette::Active, QPalette::HighlightedText},  // highlight text
    SystemColour{QPalette::Active, QPalette::Button},           // button face
    SystemColour{QPalette::Active, QPalette::Dark},             // button shadow
    SystemColour{QPalette::Disabled, QPalette::Text},           // grey text
    SystemColour{QPalette::Active, QPalette::ButtonText},       // button text
    SystemColour{QPalette::Inactive, QPalette::HighlightedText},  // inactive caption text
    SystemColour{QPalette::Active, QPalette::Light},            // button highlight
    SystemColour{QPalette::Active, QPalette::Shadow},           // 3-D dark shadow
    SystemColour{QPalette::Active, QPalette::Midlight},         // 3-D light
    SystemColour{QPalette::Active, QPalette::ToolTipText},      // tooltip text
    SystemColour{QPalette::Active, QPalette::ToolTipBase},      // tooltip background
    std::nullopt,                                               // (unused index)
    SystemColour{QPalette::Active, QPalette::Link},             // hot-tracked item
    SystemColour{QPalette::Active, QPalette::Highlight},        // active caption gradient
    SystemColour{QPalette::Inactive, QPalette::Highlight},      // inactive caption gradient
    SystemColour{QPalette::Active, QPalette::Highlight},        // menu highlight
    SystemColour{QPalette::Active, QPalette::Window},           // menu bar
}};

}  // namespace

int ColorToRGB(int color)
{
    const auto value = static_cast<std::uint32_t>(color);
    if ((value & 0x80000000u) == 0)
        return int(value & 0x00FFFFFFu);
    const std::uint32_t index = value & 0xFFu;
    // An index the system does not know gives black, as the system does.
    if (index >= kSystemColours.size() || !kSystemColours[index])
        return 0;
    const SystemColour& entry = *kSystemColours[index];
    return BgrFromColor(QApplication::palette().color(entry.group, entry.role));
}
