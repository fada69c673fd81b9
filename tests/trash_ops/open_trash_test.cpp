// Opening the trash: which programs are started, with which arguments, and
// that the real runner starts programs without a shell and reaps them.
#include "desktop/linux/open_trash.h"

#include "desktop/windows/bin_commands.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/trash_ops/trash_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_support::EnvGuard;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::TrashFixture;

using Argv = std::vector<std::string>;

// Checks how the trash is opened, from the choice of command to the process that runs it. A fake
// runner with scripted exit codes shows the order in which openers are tried and what happens when
// the folder cannot be made. The real runner is then tested with small programs, and the
// background path with a stub xdg-open placed first on PATH. A last test covers the choice of the
// Windows command.
class OpenTrash : public TrashFixture {};

TEST_F(OpenTrash, TriesTrashUrlOpenersThenTheFilesFolder)
{
    const std::string files = home_trash() + "/files";
    const Argv xdg_url {"xdg-open", "trash:///"};
    const Argv gio_url {"gio", "open", "trash:///"};
    const Argv xdg_dir {"xdg-open", files};
    const Argv gio_dir {"gio", "open", files};
    // An opener that returns 0 ends the search. In the third row xdg-open gives 3 and gio gives 1
    // for the URL, then xdg-open on the folder is not listed, so it gives 0 and is the command
    // returned. When all four fail, the result is empty.
    const struct {
        std::map<Argv, int> status;  // missing commands succeed
        std::vector<Argv> started;
        Argv opened;
    } cases[] = {
        {{}, {xdg_url}, xdg_url},
        {{{xdg_url, -1}}, {xdg_url, gio_url}, gio_url},                           // no xdg-open
        {{{xdg_url, 3}, {gio_url, 1}}, {xdg_url, gio_url, xdg_dir}, xdg_dir},     // nothing shows trash:///
        {{{xdg_url, 4}, {gio_url, 2}, {xdg_dir, -1}}, {xdg_url, gio_url, xdg_dir, gio_dir}, gio_dir},
        {{{xdg_url, -1}, {gio_url, -1}, {xdg_dir, -1}, {gio_dir, -1}}, {xdg_url, gio_url, xdg_dir, gio_dir}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        std::vector<Argv> started;
        const Argv opened = desktop::open_trash(env_, [&](const Argv& argv) {
            started.push_back(argv);
            const auto found = c.status.find(argv);
            return found == c.status.end() ? 0 : found->second;
        });
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(opened, c.opened);
        // The first two attempts use the URL, so a third means the files folder was handed to an
        // opener.
        if (started.size() > 2) {
            struct stat st {};
            EXPECT_EQ(::stat(files.c_str(), &st), 0) << "the fallback folder must exist";
        }
    }
}

// A trash folder that cannot be made is no message for the user (the file
// manager shows what it can), but it leaves a line in the log.
TEST_F(OpenTrash, AFolderThatCannotBeMadeIsLogged)
{
    // A plain file at this path makes creating anything below it fail with ENOTDIR, which holds
    // even for root.
    write_file(home_trash(), "a file where the trash folder belongs");
    const LogCapture log;
    // Fails both URL openers, since each has the URL as its last argument, and accepts the folder,
    // so the fallback is reached.
    desktop::open_trash(env_, [](const Argv& argv) { return argv.back() == "trash:///" ? 1 : 0; });
    // Stops the test here if the count differs, so the index below stays in range.
    ASSERT_EQ(LogCapture::lines.size(), 2u);
    EXPECT_EQ(LogCapture::lines[0], "cannot create " + home_trash() + "/files: Not a directory");
}

TEST(RunProgramAndWait, StartsWithoutAShellAndGivesTheExitStatus)
{
    testing_support::TempDir tmp;
    const std::string out = tmp / "args";
    EXPECT_EQ(desktop::run_program_and_wait({"true"}), 0);
    EXPECT_EQ(desktop::run_program_and_wait({"false"}), 1);
    // -1 means nothing was started, which keeps it apart from a program's own exit status; an
    // empty argument list gives the same.
    EXPECT_EQ(desktop::run_program_and_wait({"trashlet-no-such-program"}), -1);
    EXPECT_EQ(desktop::run_program_and_wait({}), -1);
    // Shell syntax in an argument stays a plain argument.
    const std::string tricky = "a b; touch " + tmp / "pwned" + " $(id)";
    // This shell is the program under test's child, asked for by name: `out` becomes $0 and
    // `tricky` becomes $1. A quoted "$1" is not parsed again, so the file must hold the text
    // unchanged.
    EXPECT_EQ(desktop::run_program_and_wait({"sh", "-c", "printf '%s' \"$1\" > \"$0\"", out, tricky}), 0);
    EXPECT_EQ(read_file(out), tricky);
    EXPECT_FALSE(exists_no_follow(tmp / "pwned"));
}

TEST_F(OpenTrash, InTheBackgroundAStubFileManagerGetsTrashUrlAndIsReaped)
{
    const std::string bin = tmp_ / "bin";
    ::mkdir(bin.c_str(), 0700);
    const std::string record = tmp_ / "opened";
    // Writes to a temporary name and renames it, so once the record exists it is complete. Each
    // argument gets its own line, so the expected text also proves there was just one.
    write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".tmp && mv " + record + ".tmp " +
                                      record + "\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // The stub's folder comes first to win over an installed xdg-open; the system folders stay for
    // the mv it calls.
    EnvGuard path("PATH", bin + ":/usr/bin:/bin");

    desktop::open_trash_in_background(env_);
    bool reaped = false;
    // The call returns without a result to wait on, so this polls for up to 500 x 10 ms, five
    // seconds.
    for (int i = 0; i < 500 && !reaped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 0;
        // No child left at all, not even a zombie, once the opener has run.
        reaped = exists_no_follow(record) && ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }
    EXPECT_TRUE(reaped);
    EXPECT_EQ(read_file(record), "trash:///\n");
}

// The match is exact: an empty text or "None" with a capital takes the other branch.
TEST(WindowsBinCommands, AnythingButNoneOpensTheBinInsideMyComputer)
{
    using namespace desktop::windows_bin;
    const struct {
        std::string_view probed;
        std::string_view command;
    } cases[] = {
        {"none", kOpenOnDesktop},
        {"", kOpenInsideMyComputer},
        {"None", kOpenInsideMyComputer},
        {"Recycle Bin", kOpenInsideMyComputer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(open_bin_command(c.probed), c.command) << c.probed;
    // The table compares constants with each other, so the literal command is pinned here.
    EXPECT_EQ(kOpenOnDesktop, "explorer ,::{645FF040-5081-101B-9F08-00AA002F954E}");
}

}  // namespace
