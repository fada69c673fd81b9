#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which display server the gadget shows itself on. It places its own window,
// which a Wayland client cannot do, so on Linux it needs an X server: the
// session's own, or XWayland in a Wayland session. Without one it says what
// is missing and ends, rather than letting the toolkit abort.

struct DisplaySetting {
    std::string platform{};         // $QT_QPA_PLATFORM, or the -platform option
    std::string display{};          // the -display option, or $DISPLAY
    std::string wayland_display{};  // $WAYLAND_DISPLAY
};

struct DisplayDecision {
    bool use_x11 = false;  // set the toolkit's platform to X11 (XWayland in a Wayland session)
    std::string error;     // why the program cannot start; empty when it can
};

// The choice for `setting`: the X display must answer (`x_display_answers`),
// unless the user chose a platform other than X11 (xcb), which is taken as it
// is.
DisplayDecision DecideDisplay(const DisplaySetting& setting,
                              const std::function<bool(std::string_view display)>& x_display_answers);

// The platform the user chose: the -platform option, else $QT_QPA_PLATFORM;
// empty for the toolkit's default.
std::string ChosenPlatform(int argc, const char* const* argv);

// The same over the environment and the command line: picks the toolkit's
// platform, or writes the reason to `err` and gives the exit status 1.
std::optional<int> PrepareDisplayServer(int argc, const char* const* argv, std::FILE* err);
