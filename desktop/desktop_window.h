#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The marks by which the desktop treats a top-level window, per window
// system. Each part is built by the platform whose windows it is for: the X11
// part on Linux (the gadget on Wayland runs through XWayland), the Windows
// part on Windows.
namespace desktop {

// ---- X11 -------------------------------------------------------------------

// The display's connection as the toolkit hands it out (xcb's).
using X11Connection = void*;

// The marks of a tool window that lives on the desktop, for an X11 top-level
// window: out of the taskbar, the pager and the task switcher
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER) and on every
// workspace (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP 0xFFFFFFFF). Call it
// before each map of the window: the window manager reads the marks then,
// and drops them when the window is unmapped.
void mark_as_tool_window(X11Connection connection, std::uint32_t window);

// Asks the window manager to keep a mapped window on every workspace, with
// the client messages of the window-manager hints (_NET_WM_DESKTOP
// 0xFFFFFFFF and _NET_WM_STATE add _NET_WM_STATE_STICKY, sent to the root
// window). Some window managers (KWin) read the window's own properties only
// as it is first managed and ignore a desktop it sets on itself; all of them
// honour the request.
void ask_for_every_workspace(X11Connection connection, std::uint32_t window);

// The name the window manager gives itself on its check window
// (_NET_SUPPORTING_WM_CHECK's _NET_WM_NAME): "KWin", "Xfwm4", "Openbox",
// "wlroots wm" ...; empty when no window manager says.
std::string window_manager_name(X11Connection connection);

// The names the desktop lists the window by: `title` as WM_NAME and
// _NET_WM_NAME, `instance` and `class_name` as WM_CLASS.
void name_window(X11Connection connection, std::uint32_t window, std::string_view title,
                 std::string_view instance, std::string_view class_name);

// Asks the legacy (XEmbed) notification area of the display's first screen,
// the owner of _NET_SYSTEM_TRAY_S0, to dock `window` (SYSTEM_TRAY_REQUEST_DOCK
// after _XEMBED_INFO marks it as wanting to be mapped). False when no such
// tray runs.
bool request_tray_dock(X11Connection connection, std::uint32_t window);

// The window that owns that tray's selection now; 0 when no such tray runs.
std::uint32_t legacy_tray_owner(X11Connection connection);

// Has the X server tell this client of the client messages sent to the
// root window of the display's first screen with StructureNotify (the
// MANAGER message of a legacy tray that starts, or starts again), keeping
// the other events this client takes from the root.
void watch_tray_managers(X11Connection connection);

// True when `event` (an xcb event, as the toolkit hands it to native event
// filters) is the MANAGER message of a legacy tray that has just taken
// _NET_SYSTEM_TRAY_S0.
bool is_new_tray_manager(X11Connection connection, const void* event);

// Makes `pixels` (`width` × `height`, 32 bits each, alpha premultiplied in
// the top byte, in the X server's byte order) the window's background, which
// the X server draws itself wherever the window shows: for a window that a
// tray maps and sizes, which the toolkit takes for hidden and never paints.
void set_window_picture(X11Connection connection, std::uint32_t window, int width, int height,
                        const std::uint32_t* pixels);

// True when that tray offers a visual with an alpha channel for its icons
// (_NET_SYSTEM_TRAY_VISUAL of depth 32): an icon may then be translucent; in
// another tray an icon window draws its own background.
bool tray_takes_translucent_icons(X11Connection connection);

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Where the X server has the window's top left corner, in root window
// coordinates; nothing when the window is gone or not (yet) viewable.
std::optional<ScreenPoint> window_position(X11Connection connection, std::uint32_t window);

// ---- Windows ---------------------------------------------------------------

namespace windows {

// Adds WS_EX_TOOLWINDOW to the extended style of `window` (its HWND), which
// keeps it out of the taskbar and the task switcher, and returns the style it
// had before.
std::uint32_t add_tool_window_style(void* window);

}  // namespace windows

}  // namespace desktop
