#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct xcb_connection_t;

namespace shell {

// The marks of a tool window that lives on the desktop, for an X11 top-level
// window: out of the taskbar, the pager and the task switcher
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER) and on every
// workspace (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP 0xFFFFFFFF). Call it
// before each map of the window: the window manager reads the marks then,
// and drops them when the window is unmapped.
void mark_as_tool_window(xcb_connection_t* connection, std::uint32_t window);

// The names the desktop lists the window by: `title` as WM_NAME and
// _NET_WM_NAME, `instance` and `class_name` as WM_CLASS.
void name_window(xcb_connection_t* connection, std::uint32_t window, std::string_view title,
                 std::string_view instance, std::string_view class_name);

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Where the X server has the window's top left corner, in root window
// coordinates; nothing when the window is gone.
std::optional<ScreenPoint> window_position(xcb_connection_t* connection, std::uint32_t window);

}  // namespace shell
