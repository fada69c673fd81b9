// What a drop puts into a trash, the count takes in: real volumes mounted in
// the tests' own mount namespace (a loop-mounted ext4, a tmpfs, a FUSE folder
// served by bindfs), an item dropped on through the writer, then counted, as
// trash-cli lists it. A volume whose trash would not be counted (FUSE, like a
// network share) gets no item at all.
#include "trash/trash_counter.h"
#include "trash/linux/trash_put.h"

#include "tests/support/mountinfo_text.h"
#include "tests/trash_ops/tool_runner.h"
#include "tests/trash_ops/trash_fixture.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::have_program;
using trash_ops_testing::mounts_are_private;
using trash_ops_testing::run_tool;
using trash_ops_testing::TrashFixture;

// A file system mounted at `dir` for the life of the object.
class Mounted final {
public:
    explicit Mounted(std::string dir) : dir_(std::move(dir)) { ::mkdir(dir_.c_str(), 0755); }
    ~Mounted()
    {
        if (mounted_ && ::umount(dir_.c_str()) != 0)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;

    // Runs the mount command; false with the reason when it failed.
    bool mount(const std::vector<std::string>& argv, std::string& why)
    {
        const auto run = run_tool(argv);
        mounted_ = run.status == 0;
        why = run.out;
        return mounted_;
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

// The lines of this process's mount table for mounts below `root`: the
// test's own volumes as the kernel lists them, without the machine's others.
std::string own_mount_lines(const std::string& root)
{
    std::ifstream table("/proc/self/mountinfo");
    const std::string prefix = testing_support::escape_mountinfo_field(root) + "/";
    std::string line, kept;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field, mount_point;
        for (int i = 0; i < 5 && fields >> field; ++i)
            mount_point = field;
        if (mount_point.starts_with(prefix))
            kept += line + "\n";
    }
    return kept;
}

struct VolumeCase {
    const char* name;
    // The mount command for `top`, with `scratch` a folder beside it to use.
    std::function<std::vector<std::string>(const std::string& top, const std::string& scratch)> mount;
    bool trashed;  // the item goes to the volume's trash, else it stays
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

class CountedVolumes : public TrashFixture, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(CountedVolumes, ADropGoesOnlyToATrashTheCountTakesIn)
{
    const VolumeCase& c = GetParam();
    if (!mounts_are_private())
        GTEST_SKIP() << "needs root and a mount namespace of the test's own";
    const std::string top = tmp_ / "volume";
    const std::string scratch = tmp_ / "scratch";
    ::mkdir(scratch.c_str(), 0755);
    Mounted volume(top);
    std::string why;
    if (!volume.mount(c.mount(top, scratch), why))
        GTEST_SKIP() << "cannot mount the volume here: " << why;
    write_file(tmp_ / "mountinfo", own_mount_lines(tmp_.path()));
    trash::TrashEnvironment env = env_;
    env.mountinfo_path = tmp_ / "mountinfo";
    const std::string item = top + "/dropped.txt";
    write_file(item, "dropped");
    const std::string volume_trash = top + "/.Trash-" + std::to_string(env.uid);

    trash::TrashCounter counter(env);
    EXPECT_EQ(counter.count_items(), 0u);
    const trash::TrashResult put = trash::TrashPutter(env).trash(item);
    if (c.trashed) {
        ASSERT_TRUE(put.trashed()) << put.message;
        EXPECT_EQ(put.trashed_as, volume_trash + "/files/dropped.txt");
        EXPECT_EQ(counter.count_items(), 1u) << "the gadget would show an empty trash";
        // trash-cli agrees (scripts/install-deps installs it).
        ASSERT_TRUE(have_program("trash-list"));
        EXPECT_NE(trash_list().find(item), std::string::npos) << trash_list();
    } else {
        EXPECT_EQ(put.outcome, trash::TrashOutcome::NoTrashHere) << put.message;
        EXPECT_NE(put.message.find("network or FUSE volume"), std::string::npos) << put.message;
        EXPECT_TRUE(exists_no_follow(item)) << "the item stays where it was";
        EXPECT_FALSE(exists_no_follow(volume_trash)) << "no trash is made there";
        EXPECT_EQ(counter.count_items(), 0u);
    }
}

const VolumeCase kVolumes[] = {
    {"LoopMountedExt4",
     [](const std::string& top, const std::string& scratch) {
         const std::string image = scratch + "/ext4.img";
         return std::vector<std::string>{
             "sh", "-c", "truncate -s 8M \"$0\" && mkfs.ext4 -q -F \"$0\" && mount -o loop \"$0\" \"$1\"", image, top};
     },
     true},
    {"Tmpfs",
     [](const std::string& top, const std::string&) {
         return std::vector<std::string>{"mount", "-t", "tmpfs", "-o", "size=4m", "trashlet-test", top};
     },
     true},
    {"FuseBindfs",
     [](const std::string& top, const std::string& scratch) {
         return std::vector<std::string>{"bindfs", scratch, top};
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Volumes, CountedVolumes, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

}  // namespace
