#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace shell {

// Keeps an X11 top-level window out of the taskbar, the pager and the task
// switcher (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). Call it
// before the window is first mapped; the window manager reads the state then.
void mark_as_tool_window(xcb_connection_t* connection, std::uint32_t window);

}  // namespace shell
