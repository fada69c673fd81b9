#include "shell/bin_counter.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using testing_support::EnvGuard;
using testing_support::write_file;
using trash_count_test::make_dir;
using trash_count_test::TrashWorld;

bool installed(const std::string& program)
{
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((dir + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Runs a program with its arguments (no shell) in the current environment.
int run(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The peers put items into a home trash under a temporary XDG_DATA_HOME on
// the same file system as the files.
class PeerTrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_dir(world_.path("data"));
        make_dir(world_.path("files"));
        env_ = world_.env();
        env_.xdg_data_home = world_.path("data");
    }

    std::string file(const std::string& name)
    {
        const std::string path = world_.path("files/" + name);
        write_file(path, name);
        return path;
    }

    TrashWorld world_;
    shell::TrashEnvironment env_;
    EnvGuard home_{"HOME", world_.path("home")};
    EnvGuard data_{"XDG_DATA_HOME", world_.path("data")};
    EnvGuard bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
};

TEST_F(PeerTrash, CountsWhatTrashPutTrashed)
{
    if (!installed("trash-put"))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    // Counted before the first trash-put makes the home trash, and at once after.
    shell::BinCounter counter(env_);
    EXPECT_EQ(counter.count_items(), 0u);
    ASSERT_EQ(run({"trash-put", file("plain.txt"), file("with space %41.txt"), file("line\nbreak")}), 0);
    EXPECT_EQ(counter.count_items(), 3u);
    ASSERT_EQ(run({"trash-put", file("plain.txt")}), 0);  // a second item of the same name
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(shell::BinCounter(env_).count_items(), 4u);
}

TEST_F(PeerTrash, CountsWhatGioTrashed)
{
    if (!installed("gio"))
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    ASSERT_EQ(run({"gio", "trash", file("one"), file("tw\xc3\xb6 %.txt")}), 0);
    ASSERT_EQ(run({"gio", "trash", file("one")}), 0);
    EXPECT_EQ(shell::BinCounter(env_).count_items(), 3u);
}

}  // namespace
