#include "app/CommandLine.h"

#include "Version.h"

#include <algorithm>
#include <array>

namespace {

// Options that Qt 6 reads itself on Linux (QGuiApplication, QApplication and
// the xcb platform), with one dash or two.
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "title", "icon", "name", "visual", "style", "stylesheet",
};
constexpr std::array<std::string_view, 7> kQtFlags = {
    "reverse", "nograb", "dograb", "sync", "widgetcount", "testability", "qmljsdebugger",
};

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLineChoice ReadCommandLine(std::span<const char* const> args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return {CommandLineRequest::Help, {}};
        if (arg == "--version")
            return {CommandLineRequest::Version, {}};
        if (!arg.starts_with('-') || arg == "-")
            continue;
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        name = name.substr(0, equals);
        if (IsOneOf(name, kQtOptionsWithValue)) {
            if (!valueAttached)
                ++i;  // Qt takes the next word as the value
            continue;
        }
        if (IsOneOf(name, kQtFlags))
            continue;
        return {CommandLineRequest::Refuse, std::string(arg)};
    }
    return {};
}

std::string UsageText(std::string_view program)
{
    return "Usage: " + std::string(program) +
           " [--help] [--version] [Qt options]\n"
           "A desktop gadget that watches the trash.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's own options work as in every Qt program, for instance\n"
           "-platform NAME and -display DISPLAY. Everything else is set from\n"
           "the gadget's menu and kept in its settings file; see trashlet(1).\n";
}

namespace {

std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A help text sent to a full disk or a closed pipe is a failure, not a success.
int Written(std::FILE* stream, int status)
{
    return std::fflush(stream) == 0 && !std::ferror(stream) ? status : 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    const std::string_view program = BaseName(argc > 0 && argv[0] && *argv[0] ? argv[0] : "trashlet");
    const CommandLineChoice choice =
        ReadCommandLine(std::span<const char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0));
    switch (choice.request) {
    case CommandLineRequest::Run:
        return std::nullopt;
    case CommandLineRequest::Help:
        std::fputs(UsageText(program).c_str(), out);
        return Written(out, 0);
    case CommandLineRequest::Version:
        std::fputs("Trashlet " TRASHLET_VERSION "\n", out);
        return Written(out, 0);
    case CommandLineRequest::Refuse:
        std::fprintf(err, "%.*s: unknown option '%s'\n", static_cast<int>(program.size()), program.data(),
                     choice.refused.c_str());
        std::fputs(UsageText(program).c_str(), err);
        return Written(err, 2);
    }
    return std::nullopt;
}
