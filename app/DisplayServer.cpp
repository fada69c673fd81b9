#include "app/DisplayServer.h"

#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

// A platform choice as Qt reads it: plugin names separated by ";", each with
// options after ":" ("xcb", "xcb:option", "wayland;xcb"). True when every
// name is "xcb", so that the toolkit would need the X display and nothing
// else.
bool OnlyX11(std::string_view platform)
{
    for (std::size_t start = 0; start <= platform.size();) {
        const std::size_t end = std::min(platform.find(';', start), platform.size());
        const std::string_view entry = platform.substr(start, end - start);
        if (entry.substr(0, entry.find(':')) != "xcb")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

DisplayDecision DecideDisplay(const DisplaySetting& setting,
                              const std::function<bool(std::string_view display)>& x_display_answers)
{
    // Another platform is taken as it is; if it fails to start, the toolkit's
    // start says so (PlatformStartGuard).
    const bool chosen = !setting.platform.empty();
    if (chosen && !OnlyX11(setting.platform))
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
    return {wayland && !chosen, {}};
}

std::string ChosenPlatform(int argc, const char* const* argv)
{
    const auto args = std::span<const char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0);
    std::string platform = QtOptionValue(args, "platform");
    if (platform.empty()) {
        const char* value = std::getenv("QT_QPA_PLATFORM");
        platform = value ? value : "";
    }
    return platform;
}
