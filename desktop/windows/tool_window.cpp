/*
 * Adds the tool-window bit to a window's extended style, keeping the other bits, and returns the
 * earlier style.
 */
#include "desktop/desktop_window.h"

#include <windows.h>

namespace desktop::windows {

std::uint32_t add_tool_window_style(void* window)
{
    const HWND hwnd = static_cast<HWND>(window);
    const LONG_PTR before = GetWindowLongPtrA(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, before | WS_EX_TOOLWINDOW);
    return static_cast<std::uint32_t>(before);
}

}  // namespace desktop::windows
