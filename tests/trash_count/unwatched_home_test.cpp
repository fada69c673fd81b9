// A home trash on a file system whose changes the kernel cannot report (a
// bindfs FUSE mount, as NFS, CIFS and sshfs homes are), in a mount namespace
// of the test's own: the directory passes each change costs the counter.
#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "tests/trash_count/nobody.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A child process with private mounts puts a bindfs mount over the data folder, then drives one
// TrashCounter through additions, removals and clock jumps. After each step it writes down the
// total and the number of directory passes, and the parent compares that transcript with the
// expected text. The counter, its adjustable clock and the transcript live in the child; only a
// string comes back, which also carries the reason for a skip.
extern char** environ;

namespace {

using testing_support::write_file;
using trash_count_test::add_items;
using trash_count_test::TrashWorld;

// Matches the mount point as a whole field, with a space on either side, so /tmp/data does not
// match a line for /tmp/data2. The type follows the " - " separator, so "fuse" and "fuse.bindfs"
// both pass.
bool fuse_mounted_at(const std::string& point)
{
    std::ifstream table("/proc/self/mountinfo");
    const std::string field = " " + trash_count_test::escape_mount_path(point) + " ";
    for (std::string line; std::getline(table, line);)
        if (line.find(field) != std::string::npos && line.find(" - fuse") != std::string::npos)
            return true;
    return false;
}

// bindfs in the foreground, so that the test ends it by its own id.
pid_t start_bindfs(const std::string& real, const std::string& point)
{
    const char* argv[] = {"bindfs", "-f", real.c_str(), point.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "bindfs", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    // A successful spawn says nothing about the mount, so this polls for up to 200 x 50 ms, ten
    // seconds. The id is returned even when the time runs out, so the caller has to look for the
    // mount once more.
    for (int i = 0; i < 200 && !fuse_mounted_at(point); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return pid;
}

TEST(UnwatchedHome, CostsOnePassAChangeAndOneReCheckASecondLater)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0 || std::system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs FUSE and bindfs";
    TrashWorld world;
    const std::string real = world.path("real-data");
    trash::TrashEnvironment env = world.env();
    env.xdg_data_home = world.path("home/data");
    // The mount point must exist before bindfs starts. The three items go into the real folder and
    // show up under it through the mount.
    std::filesystem::create_directories(env.xdg_data_home);
    add_items(real + "/Trash", 3);
    const std::string info = env.xdg_data_home + "/Trash/info";

    const std::string seen = trash_count_test::output_of_child([&]() -> std::string {
        // The mount is the child's alone: nothing else on the machine walks into it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no mount namespace here";
        const pid_t bindfs = start_bindfs(real, env.xdg_data_home);
        if (bindfs < 0 || !fuse_mounted_at(env.xdg_data_home))
            return "skip: bindfs did not mount";
        trash::TrashCounterHooks hooks;
        std::time_t ahead = 0;  // seconds the counter's clock runs ahead of the file system's
        // Captures `ahead` by reference, so later assignments move the clock of the counter
        // already built.
        hooks.clock = [&] {
            std::timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            now.tv_sec += ahead;
            return now;
        };
        std::string out;
        {
            // The inner block destroys the counter before the umount, which would fail as busy if
            // anything in the mount were still open.
            trash::TrashCounter counter(env, hooks);
            const auto count = [&](const char* step) {
                // The total is taken in a statement of its own because the pass count describes
                // the latest count, and the operands of + have no fixed order.
                const std::uint64_t total = counter.count_items();
                out += std::string(step) + ": " + std::to_string(total) + " in "
                       + std::to_string(counter.last_directory_passes()) + "\n";
            };
            count("first");
            count("unchanged, within the second");
            count("unchanged, within the second");
            // Stands in for waiting: the folder's time stamps now lie well in the past, so one
            // re-check is expected, then no more passes.
            ahead = 10;
            count("the second over");
            count("unchanged");
            // Back to real time, so the new file's stamp is current again and the change costs two
            // passes: one now, one after the next jump.
            ahead = 0;
            write_file(info + "/new.trashinfo", "");
            count("one trashed");
            count("unchanged, within the second");
            ahead = 20;
            count("the second over");
            count("unchanged");
            // The clock is still 20 seconds ahead, so this change already looks old when first
            // seen: one pass gives 3, and no re-check follows.
            std::filesystem::remove(info + "/item0.trashinfo");
            count("one removed, a second old by the clock");
            count("unchanged");
            std::filesystem::remove_all(env.xdg_data_home + "/Trash");
            count("the trash gone");
            add_items(env.xdg_data_home + "/Trash", 2, "again");
            count("the trash made again");
            count("unchanged");
        }
        ::umount(env.xdg_data_home.c_str());
        ::kill(bindfs, SIGTERM);
        ::waitpid(bindfs, nullptr, 0);
        return out;
    });
    // GTEST_SKIP in the child would not reach this process, so the reason travels as text;
    // substr(6) cuts off "skip: ".
    if (seen.starts_with("skip: "))
        GTEST_SKIP() << seen.substr(6);
    EXPECT_EQ(seen,
              "first: 3 in 1\n"
              "unchanged, within the second: 3 in 0\n"
              "unchanged, within the second: 3 in 0\n"
              "the second over: 3 in 1\n"
              "unchanged: 3 in 0\n"
              "one trashed: 4 in 1\n"
              "unchanged, within the second: 4 in 0\n"
              "the second over: 4 in 1\n"
              "unchanged: 4 in 0\n"
              "one removed, a second old by the clock: 3 in 1\n"
              "unchanged: 3 in 0\n"
              "the trash gone: 0 in 1\n"
              "the trash made again: 2 in 1\n"
              "unchanged: 2 in 0\n");
}

}  // namespace
