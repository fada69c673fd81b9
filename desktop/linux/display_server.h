#pragma once

#include <string_view>

namespace desktop {

// True when an X server answers on `display` (a name as $DISPLAY has it). For
// the platforms whose windows go through X11; Windows has no such question.
bool x_display_answers(std::string_view display);

}  // namespace desktop
