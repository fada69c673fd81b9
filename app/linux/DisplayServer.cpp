/*
 * Gathers the platform and display settings, has DecideDisplay judge them, and either prints its
 * error or, where needed, sets Qt's platform through the environment, which must happen before
 * QApplication is built.
 */
#include "app/CommandLine.h"
#include "app/DisplayServer.h"

#include "desktop/linux/display_server.h"

#include <cstdlib>
#include <span>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<int> PrepareDisplayServer(int argc, const char* const* argv, std::FILE* err)
{
    const auto args = std::span<const char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0);
    DisplaySetting setting{.platform = ChosenPlatform(argc, argv),
                           .display = QtOptionValue(args, "display"),
                           .wayland_display = Env("WAYLAND_DISPLAY")};
    if (setting.display.empty())
        setting.display = Env("DISPLAY");
    const DisplayDecision decision = DecideDisplay(setting, desktop::x_display_answers);
    if (!decision.error.empty()) {
        std::fputs(decision.error.c_str(), err);
        return 1;
    }
    // Overwriting matters: a variable that is set but empty counts as no choice, and without the 1
    // it would stay empty.
    if (decision.use_x11)
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return std::nullopt;
}
