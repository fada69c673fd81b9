#include "app/CommandLine.h"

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
    const char* name;
    std::vector<const char*> args;
    CommandLineRequest request;
    std::string refused;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadsCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ReadsCommandLine, Chooses)
{
    const ParseCase& c = GetParam();
    const CommandLineChoice choice = ReadCommandLine(c.args);
    EXPECT_EQ(choice.request, c.request);
    EXPECT_EQ(choice.refused, c.refused);
}

using R = CommandLineRequest;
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

// The real program, without a display: the answers come before the toolkit starts.
ProgramRun RunProgram(const std::string& args)
{
    char errPath[] = "/tmp/trashlet-cli-err.XXXXXX";
    const int errFd = mkstemp(errPath);
    close(errFd);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none " TRASHLET_BIN " " + args +
                                " 2>" + errPath;
    ProgramRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        run.out.append(buffer.data(), n);
    const int raw = pclose(pipe.release());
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

    const ProgramRun version = RunProgram("-platform offscreen --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Trashlet 1.0.0.0\n");
    EXPECT_EQ(version.err, "");
}

TEST(ProgramCommandLine, RefusesAnUnknownOptionWithUsageOnStandardError)
{
    const ProgramRun run = RunProgram("--frobnicate");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("trashlet: unknown option '--frobnicate'\nUsage: trashlet")) << run.err;
}

TEST(ProgramCommandLine, HelpToAFullDiskFails)
{
    EXPECT_EQ(RunProgram("--help >/dev/full").status, 1);
}

}  // namespace
