/*
 * Decides from the settings whether the program can start and whether X11 must be forced, reading
 * no environment itself. Cases that need no connection come first, so the probe runs only for a
 * non-empty display name with no platform chosen.
 */
#include "app/DisplayServer.h"

DisplayDecision DecideDisplay(const DisplaySetting& setting,
                              const std::function<bool(std::string_view display)>& x_display_answers)
{
    // The default result has no error and leaves use_x11 false, so the chosen platform stays
    // untouched and no display is needed.
    if (!setting.platform.empty())
        return {};
    const bool wayland = !setting.wayland_display.empty();
    if (setting.display.empty()) {
        if (wayland)
            return {false,
                    "Trashlet needs an X display, and this Wayland session has no XWayland (DISPLAY is not set).\n"
                    "It places its own window, which a Wayland client cannot do: turn on XWayland in the\n"
                    "compositor (sway: \"xwayland enable\" in its configuration) and start Trashlet again.\n"};
        return {false,
                "Trashlet needs an X display, and there is none (DISPLAY is not set).\n"
                "Start it inside an X11 session, or a Wayland session with XWayland.\n"};
    }
    if (!x_display_answers(setting.display))
        return {false, "Trashlet cannot reach the X display \"" + setting.display + "\"" +
                           (wayland ? " (the Wayland session's XWayland does not answer).\n" : ".\n")};
    // Through XWayland in a Wayland session, whatever the toolkit would pick.
    return {wayland, {}};
}
