#include "trash/trash_counter.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <thread>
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

// Starts a program with its arguments (no shell) in the current environment,
// its output thrown away; its process id, or -1.
pid_t start(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    return spawned == 0 ? pid : -1;
}

// Its exit status, -1 when it did not exit.
int wait_for(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(std::vector<std::string> argv) { return wait_for(start(std::move(argv))); }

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
    trash::TrashEnvironment env_;
    EnvGuard home_{"HOME", world_.path("home")};
    EnvGuard data_{"XDG_DATA_HOME", world_.path("data")};
    EnvGuard bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
};

TEST_F(PeerTrash, CountsWhatTrashPutTrashed)
{
    if (!installed("trash-put"))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    // Counted before the first trash-put makes the home trash, and at once after.
    trash::TrashCounter counter(env_);
    EXPECT_EQ(counter.count_items(), 0u);
    ASSERT_EQ(run({"trash-put", file("plain.txt"), file("with space %41.txt"), file("line\nbreak")}), 0);
    EXPECT_EQ(counter.count_items(), 3u);
    ASSERT_EQ(run({"trash-put", file("plain.txt")}), 0);  // a second item of the same name
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(trash::TrashCounter(env_).count_items(), 4u);
}

// Each program that shares the trash, run for real on a trash of a few items
// the counter already follows: the item it adds is counted from the events
// its way of writing the info file leaves, without reading the folder again.
struct RealPeer {
    const char* name;
    std::vector<std::string> probe;  // exits 0 when the program is there
    std::vector<std::string> command;  // the file to trash goes last
};

void PrintTo(const RealPeer& peer, std::ostream* out) { *out << peer.name; }

class RealPeerTrash : public PeerTrash, public ::testing::WithParamInterface<RealPeer> {
protected:
    EnvGuard config_{"XDG_CONFIG_HOME", world_.path("config")};
    EnvGuard cache_{"XDG_CACHE_HOME", world_.path("cache")};
    EnvGuard runtime_{"XDG_RUNTIME_DIR", world_.path("runtime")};
    EnvGuard platform_{"QT_QPA_PLATFORM", "offscreen"};
};

TEST_P(RealPeerTrash, IsFollowedWithoutAPass)
{
    const RealPeer& peer = GetParam();
    if (run(peer.probe) != 0)
        GTEST_SKIP() << peer.name << " is not installed";
    make_dir(world_.path("runtime"), 0700);
    trash_count_test::add_items(world_.path("data/Trash"), 3);
    trash::TrashCounter counter(env_);
    const std::uint64_t before = counter.count_items();
    ASSERT_EQ(before, 3u);
    std::vector<std::string> command = peer.command;
    command.push_back(file(std::string(peer.name) + " item"));
    ASSERT_EQ(run(command), 0) << peer.name;
    EXPECT_EQ(counter.count_items(), before + 1);
    EXPECT_EQ(counter.last_directory_passes(), 0u);
    EXPECT_EQ(trash::TrashCounter(env_).count_items(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, RealPeerTrash,
    ::testing::Values(RealPeer{"trash_put", {"trash-put", "--version"}, {"trash-put"}},
                      RealPeer{"gio_trash", {"gio", "help", "trash"}, {"gio", "trash"}},
                      RealPeer{"send2trash", {"/usr/bin/python3", "-c", "import send2trash.plat_gio"},
                               {"/usr/bin/python3", "-m", "send2trash"}},
                      // KDE's trash worker needs a session bus: one of its own for the call.
                      RealPeer{"kioclient",
                               {"sh", "-c", "command -v kioclient5 && command -v dbus-run-session"},
                               {"sh", "-c", "exec dbus-run-session -- kioclient5 move \"$0\" trash:/ 2>/dev/null"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The peers trashing at the same time, some of them killed at a random
// moment, while counters count over and over (new ones too, whose first pass
// runs among the peers' changes): once they are all done, every count equals
// a fresh one. TRASHLET_STRESS_ROUNDS sets the rounds (the long form: 200).
TEST_F(PeerTrash, AgreesWithAFreshCountAfterPeersTrashedTogether)
{
    std::vector<std::vector<std::string>> commands;
    if (installed("trash-put"))
        commands.push_back({"trash-put"});
    if (installed("gio"))
        commands.push_back({"gio", "trash"});
    if (run({"/usr/bin/python3", "-c", "import send2trash.plat_gio"}) == 0)
        commands.push_back({"/usr/bin/python3", "-m", "send2trash"});
    if (commands.empty())
        GTEST_SKIP() << "none of trash-put, gio and send2trash is installed";
    const char* rounds_setting = std::getenv("TRASHLET_STRESS_ROUNDS");
    const int rounds = rounds_setting ? std::atoi(rounds_setting) : 4;
    // Enough items that a pass takes a while to run among the changes.
    trash_count_test::add_items(world_.path("data/Trash"), 5000);
    std::mt19937 random(11);
    trash::TrashCounter counter(env_);
    int next = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<pid_t> peers;
        for (int peer = 0; peer < 6; ++peer) {
            std::vector<std::string> command = commands[random() % commands.size()];
            for (int i = 0; i < 10; ++i)
                command.push_back(file("item " + std::to_string(next++)));
            peers.push_back(start(command));
        }
        // One of them is killed after a random moment.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
        ::kill(peers[random() % peers.size()], SIGKILL);
        std::vector<std::unique_ptr<trash::TrashCounter>> started_among_them;
        for (int i = 0; i < 10; ++i) {
            counter.count_items();
            started_among_them.push_back(std::make_unique<trash::TrashCounter>(env_));
            started_among_them.back()->count_items();
        }
        for (const pid_t peer : peers)
            wait_for(peer);
        const std::uint64_t fresh = trash_count_test::fresh_count(env_);
        ASSERT_EQ(counter.count_items(), fresh) << "round " << round;
        for (const auto& late : started_among_them)
            ASSERT_EQ(late->count_items(), fresh) << "round " << round;
    }
}

TEST_F(PeerTrash, CountsWhatGioTrashed)
{
    if (!installed("gio"))
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    ASSERT_EQ(run({"gio", "trash", file("one"), file("tw\xc3\xb6 %.txt")}), 0);
    ASSERT_EQ(run({"gio", "trash", file("one")}), 0);
    EXPECT_EQ(trash::TrashCounter(env_).count_items(), 3u);
}

}  // namespace
