#pragma once

#include <cstdint>

namespace shell::windows {

// Adds WS_EX_TOOLWINDOW to the window's extended style, which keeps it out of
// the taskbar and the task switcher, and returns the style it had before.
std::uint32_t add_tool_window_style(void* window);

}  // namespace shell::windows
