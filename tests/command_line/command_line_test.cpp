/*
 * Checks how the program reads its command line and chooses a display, at two levels. The reading
 * and deciding functions are called directly with made-up words, settings and a fake display
 * probe, so those tests need no X server. The built program is then started through a shell by one
 * shared helper, which hands back exit status, standard output and standard error for comparison.
 * The direct tests pin down single rules, while the program runs show that these rules take effect
 * before Qt starts.
 */
#include "app/CommandLine.h"
#include "app/DisplayServer.h"

#include <array>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // hold only letters and digits.
    const char* name;
    std::vector<const char*> args;
    CommandLineRequest request;
    // The whole refused word as typed, such as "--help=all" with its value; empty for every
    // request other than Refuse.
    std::string refused;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadsCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ReadsCommandLine, Chooses)
{
    const ParseCase& c = GetParam();
    // The words here start after the program name, unlike those given to QtArguments, whose first
    // word is the program.
    const CommandLineChoice choice = ReadCommandLine(c.args);
    EXPECT_EQ(choice.request, c.request);
    EXPECT_EQ(choice.refused, c.refused);
}

using R = CommandLineRequest;
// One or two dashes and an attached or a separate value are all accepted.
TEST(QtOptionValue, GivesTheValueOfAQtOption)
{
    using Args = std::vector<const char*>;
    EXPECT_EQ(QtOptionValue(Args{"-display", ":3"}, "display"), ":3");
    EXPECT_EQ(QtOptionValue(Args{"--display=:4", "-platform", "xcb"}, "display"), ":4");
    EXPECT_EQ(QtOptionValue(Args{"--display=:4", "-platform", "xcb"}, "platform"), "xcb");
    // A repeated option takes its last value: ":1" is replaced by ":2".
    EXPECT_EQ(QtOptionValue(Args{"-display", ":1", "-display", ":2"}, "display"), ":2");
    EXPECT_EQ(QtOptionValue(Args{"-style", "fusion"}, "display"), "");
    // An option that lacks its value gives the same empty string as an absent one, so callers
    // cannot tell the two apart.
    EXPECT_EQ(QtOptionValue(Args{"-display"}, "display"), "");
    EXPECT_EQ(QtOptionValue(Args{"--", "-display", ":5"}, "display"), "");
}

// An attached value is split at the equals sign and two dashes become one, so "--display=:4" turns
// into "-display" and ":4".
TEST(QtArguments, GivesAnAttachedValueAsTheNextWord)
{
    using Args = std::vector<const char*>;
    using Words = std::vector<std::string>;
    EXPECT_EQ(QtArguments(Args{"trashlet", "-platform=xcb"}), (Words{"trashlet", "-platform", "xcb"}));
    EXPECT_EQ(QtArguments(Args{"trashlet", "--display=:4", "-reverse"}), (Words{"trashlet", "-display", ":4", "-reverse"}));
    // "a=b" is already the value of -platform, so its equals sign must not split it.
    EXPECT_EQ(QtArguments(Args{"trashlet", "-platform", "a=b"}), (Words{"trashlet", "-platform", "a=b"}));
    EXPECT_EQ(QtArguments(Args{"trashlet", "--", "-platform=x"}), (Words{"trashlet", "--", "-platform=x"}));
    EXPECT_EQ(QtArguments(Args{"./a=b", "file=x"}), (Words{"./a=b", "file=x"}));
}

// A Qt option that takes a value uses up the next word whatever it looks like: "-x" after
// "-display" still gives Run, while "-x" alone is refused. The lambda at the end yields names such
// as Cli/ReadsCommandLine.Chooses/Help.
INSTANTIATE_TEST_SUITE_P(Cli, ReadsCommandLine, testing::Values(
    ParseCase{"Nothing", {}, R::Run, ""},
    ParseCase{"Help", {"--help"}, R::Help, ""},
    ParseCase{"ShortHelp", {"-h"}, R::Help, ""},
    ParseCase{"Version", {"--version"}, R::Version, ""},
    ParseCase{"QtPlatformWithItsValue", {"-platform", "offscreen"}, R::Run, ""},
    ParseCase{"QtOptionWithTwoDashes", {"--display", ":3", "--version"}, R::Version, ""},
    ParseCase{"QtValueIsNotReadAsAnOption", {"-display", "-x"}, R::Run, ""},
    ParseCase{"QtValueAttached", {"-style=fusion", "-reverse"}, R::Run, ""},
    ParseCase{"SessionManagerRestart", {"-session", "10d2a3f"}, R::Run, ""},
    ParseCase{"UnknownAfterQtOption", {"-display", ":1", "--bogus"}, R::Refuse, "--bogus"},
    ParseCase{"UnknownShort", {"-x"}, R::Refuse, "-x"},
    ParseCase{"NearMissOfAQtOption", {"-platforms", "xcb"}, R::Refuse, "-platforms"},
    ParseCase{"HelpWithValue", {"--help=all"}, R::Refuse, "--help=all"},
    ParseCase{"WordsAreIgnored", {"file.txt", "-"}, R::Run, ""},
    ParseCase{"EndOfOptions", {"--", "--bogus"}, R::Run, ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The real program, without a display: the answers come before the toolkit
// starts. `environment` is given to env(1) before the program.
ProgramRun RunProgram(const std::string& args,
                      const std::string& environment = "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none")
{
    // Standard error goes to a file and only standard output to the pipe, so the program cannot
    // block on a full error pipe while the loop below reads the other stream. mkstemp fills in the
    // X's in place; the shell later opens the file by that name.
    char errPath[] = "/tmp/trashlet-cli-err.XXXXXX";
    const int errFd = mkstemp(errPath);
    close(errFd);
    // The shell parses this text and `args` is not quoted, so several words or a redirection can
    // be passed in it.
    const std::string command = "env " + environment + " " TRASHLET_BIN " " + args + " 2>" + errPath;
    ProgramRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        run.out.append(buffer.data(), n);
    // release() keeps the deleter from closing the stream a second time; the explicit call is
    // needed for the wait status.
    const int raw = pclose(pipe.release());
    // Without a normal exit there is no exit code, and -1 matches none of the statuses the tests
    // expect.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::unique_ptr<FILE, int (*)(FILE*)> err(std::fopen(errPath, "r"), std::fclose);
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), err.get()))
        run.err.append(buffer.data(), n);
    std::remove(errPath);
    return run;
}

TEST(ProgramCommandLine, AnswersHelpAndVersionOnStandardOutput)
{
    const ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: trashlet [--help] [--version]")) << help.out;
    EXPECT_EQ(help.err, "");

    // The option and its value must be skipped before --version is found.
    const ProgramRun version = RunProgram("-platform offscreen --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Trashlet 1.0.0.0\n");
    EXPECT_EQ(version.err, "");
}

TEST(ProgramCommandLine, RefusesAnUnknownOptionWithUsageOnStandardError)
{
    const ProgramRun run = RunProgram("--frobnicate");
    // Status 2 sets a usage error apart from the 1 of a missing display or a failed write.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("trashlet: unknown option '--frobnicate'\nUsage: trashlet")) << run.err;
}

// Without an X server the program says what is missing on standard error and
// ends with status 1, before the toolkit could abort.
TEST(ProgramDisplay, WithoutAnXServerSaysWhatIsMissing)
{
    char runtime[] = "/tmp/trashlet-cli-runtime.XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    // env(1) takes its -u options before the assignments.
    const std::string runtimeDir = std::string(" XDG_RUNTIME_DIR=") + runtime;
    // Clears an inherited platform choice. The cases that set QT_QPA_PLATFORM themselves leave
    // this out.
    const std::string base = "-u QT_QPA_PLATFORM ";
    struct Case {
        const char* name;
        std::string environment;
        const char* args;
        const char* message;
    };
    // The silent-display cases hold only while no X server answers at :9876, :9875 or :9874.
    const Case cases[] = {
        {"no display at all", base + "-u DISPLAY -u WAYLAND_DISPLAY", "",
         "Trashlet needs an X display, and there is none (DISPLAY is not set).\n"},
        {"Wayland without XWayland", base + "-u DISPLAY WAYLAND_DISPLAY=wayland-1", "",
         "Trashlet needs an X display, and this Wayland session has no XWayland (DISPLAY is not set).\n"},
        {"an X display that does not answer", base + "-u WAYLAND_DISPLAY DISPLAY=:9876", "",
         "Trashlet cannot reach the X display \":9876\".\n"},
        {"the -display option", base + "-u WAYLAND_DISPLAY -u DISPLAY", "-display :9875",
         "Trashlet cannot reach the X display \":9875\".\n"},
        // X11 chosen by name: the same questions, before the toolkit aborts.
        {"-platform xcb", base + "-u DISPLAY -u WAYLAND_DISPLAY", "-platform xcb",
         "Trashlet needs an X display, and there is none (DISPLAY is not set).\n"},
        {"-platform=xcb", base + "-u DISPLAY -u WAYLAND_DISPLAY", "-platform=xcb",
         "Trashlet needs an X display, and there is none (DISPLAY is not set).\n"},
        {"QT_QPA_PLATFORM=xcb", "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb", "",
         "Trashlet needs an X display, and there is none (DISPLAY is not set).\n"},
        {"QT_QPA_PLATFORM=xcb and a silent display", "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:9874", "",
         "Trashlet cannot reach the X display \":9874\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunProgram(c.args, c.environment + runtimeDir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
        // Qt's own message about a platform plugin that fails to load contains this word. The
        // prefix check alone would let that text follow ours.
        EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
    }
    rmdir(runtime);
}

TEST(DecideDisplay, TakesXWaylandOrSaysWhatIsMissing)
{
    int asked = 0;
    std::string askedFor;
    // Stands in for the X probe: ":9" is silent and any other name answers. It also records the
    // calls and the last name asked for.
    const auto answers = [&](std::string_view display) {
        ++asked;
        askedFor = display;
        return display != ":9";
    };
    // A platform the user chose is not questioned.
    EXPECT_FALSE(DecideDisplay({.platform = "offscreen"}, answers).use_x11);
    EXPECT_EQ(DecideDisplay({.platform = "wayland", .wayland_display = "wayland-0"}, answers).error, "");
    EXPECT_EQ(asked, 0);
    // X11 chosen by name must answer too, and the choice is left as it was.
    EXPECT_NE(DecideDisplay({.platform = "xcb"}, answers).error.find("DISPLAY is not set"), std::string::npos);
    // The first entry of the list decides, without its ":nograb" parameters. "wayland;xcb" below
    // therefore passes with no display set.
    EXPECT_NE(DecideDisplay({.platform = "xcb:nograb;xcb", .display = ":9"}, answers).error.find("cannot reach"),
              std::string::npos);
    EXPECT_FALSE(DecideDisplay({.platform = "xcb", .display = ":1", .wayland_display = "wayland-0"}, answers).use_x11);
    EXPECT_EQ(DecideDisplay({.platform = "wayland;xcb"}, answers).error, "");
    asked = 0;
    // A Wayland session with XWayland: X11 through it.
    const DisplayDecision xwayland = DecideDisplay({.display = ":1", .wayland_display = "wayland-0"}, answers);
    // With no platform named, X11 has to be asked for here, as a Wayland display is set too.
    EXPECT_TRUE(xwayland.use_x11);
    EXPECT_EQ(xwayland.error, "");
    EXPECT_EQ(askedFor, ":1");
    // An X session: the toolkit's own choice, which is X11.
    const DisplayDecision x11 = DecideDisplay({.display = ":1"}, answers);
    EXPECT_FALSE(x11.use_x11);
    EXPECT_EQ(x11.error, "");
    // Missing or silent X servers.
    EXPECT_NE(DecideDisplay({.wayland_display = "wayland-0"}, answers).error.find("no XWayland"), std::string::npos);
    EXPECT_NE(DecideDisplay({}, answers).error.find("DISPLAY is not set"), std::string::npos);
    // The same silent ":9" is reported as an XWayland fault when a Wayland display is set.
    EXPECT_NE(DecideDisplay({.display = ":9", .wayland_display = "w"}, answers).error.find("XWayland does not answer"),
              std::string::npos);
}

TEST(ProgramCommandLine, HelpToAFullDiskFails)
{
    // Writes to /dev/full fail for lack of space, so help text that could not be delivered must
    // not end with status 0.
    EXPECT_EQ(RunProgram("--help >/dev/full").status, 1);
}

}  // namespace
