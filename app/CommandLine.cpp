/*
 * Sorts the words of the command line into the program's own requests, Qt's options and refused
 * ones, and answers the requests. ReadCommandLine and QtOptionValue share one walk, ForEachOption,
 * and differ in the visitor they pass; AnswerCommandLine turns the choice that ReadCommandLine
 * returns into text and an exit status. QtArguments walks by itself, since it must also keep the
 * words the shared walk skips. Both walks have to agree on which options take a value, so both
 * look them up in kQtOptionsWithValue.
 */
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

namespace {

// Walks the options of `args` up to "--": `visit(name, value, arg)` for each,
// with the name without its dashes and the value of a Qt option (attached
// after "=" or the next word) or nothing. Stops where `visit` returns false.
template <typename Visit>
void ForEachOption(std::span<const char* const> args, Visit visit)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--")
            return;
        if (!arg.starts_with('-') || arg == "-")
            continue;
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        std::optional<std::string_view> value;
        if (equals != std::string_view::npos)
            value = name.substr(equals + 1);
        // Without "=" `equals` is npos and the whole name stays; "-platform=xcb" gives the name
        // "platform" and the value "xcb".
        name = name.substr(0, equals);
        // A value is not judged as an option: in "-title --help" the walk steps over "--help".
        // "-title=" already has a value, an empty one, and takes no further word.
        if (IsOneOf(name, kQtOptionsWithValue) && !value) {
            // Qt takes the next word as the value.
            if (++i < args.size())
                value = std::string_view(args[i]);
        }
        if (!visit(name, value, arg))
            return;
    }
}

}  // namespace

CommandLineChoice ReadCommandLine(std::span<const char* const> args)
{
    CommandLineChoice choice;
    // The first word that decides ends the walk: "--help --bogus" gives Help, "--bogus --help"
    // gives Refuse. When none does, the default Run stands.
    ForEachOption(args, [&choice](std::string_view name, std::optional<std::string_view>, std::string_view arg) {
        // Compared with its dashes, so "-help" is not a request and ends up refused.
        if (arg == "--help" || arg == "-h") {
            choice = {CommandLineRequest::Help, {}};
            return false;
        }
        if (arg == "--version") {
            choice = {CommandLineRequest::Version, {}};
            return false;
        }
        if (IsOneOf(name, kQtOptionsWithValue) || IsOneOf(name, kQtFlags))
            return true;
        choice = {CommandLineRequest::Refuse, std::string(arg)};
        return false;
    });
    return choice;
}

std::string QtOptionValue(std::span<const char* const> args, std::string_view option)
{
    std::string found;
    ForEachOption(args, [&](std::string_view name, std::optional<std::string_view> value, std::string_view) {
        // A last word "-platform" has no value and leaves an earlier one in place, while
        // "-platform=" sets it to empty.
        if (name == option && value)
            found = *value;
        return true;
    });
    return found;
}

std::vector<std::string> QtArguments(std::span<const char* const> argv)
{
    std::vector<std::string> words;
    bool options = true;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string_view arg = argv[i];
        // The program's name is kept even if it starts with a dash, and after "--" every word is
        // copied unchanged.
        if (i == 0 || !options || !arg.starts_with('-')) {
            words.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            words.emplace_back(arg);
            continue;
        }
        const std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        // Cut at the first "=" only: "--title=a=b" becomes "-title" and "a=b". The result can thus
        // hold more words than `argv`.
        if (equals != std::string_view::npos && IsOneOf(name.substr(0, equals), kQtOptionsWithValue)) {
            words.push_back("-" + std::string(name.substr(0, equals)));
            words.emplace_back(name.substr(equals + 1));
        } else {
            words.emplace_back(arg);
            // The next word is this option's value, whatever it looks like.
            if (IsOneOf(name, kQtOptionsWithValue) && i + 1 < argv.size())
                words.emplace_back(argv[++i]);
        }
    }
    return words;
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
    // Flushing forces out buffered text, so that a failed write shows here; ferror also catches
    // one that failed earlier. A failure gives 1 even where `status` is 2.
    return std::fflush(stream) == 0 && !std::ferror(stream) ? status : 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    const std::string_view program = BaseName(argc > 0 && argv[0] && *argv[0] ? argv[0] : "trashlet");
    // With `argc` 0 the span is empty, and subspan(1) would reach past its end.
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
        // The name is a view with no promised end mark, so its length is passed along.
        std::fprintf(err, "%.*s: unknown option '%s'\n", static_cast<int>(program.size()), program.data(),
                     choice.refused.c_str());
        std::fputs(UsageText(program).c_str(), err);
        return Written(err, 2);
    }
    return std::nullopt;
}
