/*
 * Checks what the trash counter adds up, from the entries of one info folder to the total over a
 * made-up set of volumes. CountedWorld builds folders and a mount table that names them as
 * volumes, and the counter reads both through the environment it is given, so no real mounts are
 * needed. The count hook replaces the directory scan where the numbers are too large to create.
 * The last test runs the counter in a process without root's rights, because permissions would not
 * stop root from reading.
 */
#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "tests/support/log_capture.h"
#include "tests/trash_count/nobody.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::write_file;
using trash_count_test::add_items;
using trash_count_test::make_dir;
using trash_count_test::TrashWorld;

// The expected 5 is the four names of the first loop plus exactly one of the folder and the link
// made below them. The second loop adds nothing: the suffix must match in case, stand at the end
// and have something before it. A single space is enough, as " .trashinfo" shows.
TEST(CountTrashinfoEntries, CountsOnlyInfoFilesOfItems)
{
    testing_support::TempDir trash;
    make_dir(trash / "info");
    for (const char* name : {"a.trashinfo", "with\nnewline.trashinfo", " .trashinfo", "b.c.trashinfo"})
        write_file(trash / "info/" + name, "");
    for (const char* name : {"x.trashinfo.tmp", ".trashinfo", "y.TRASHINFO", "z.trashinf", "plain"})
        write_file(trash / "info/" + name, "");
    make_dir(trash / "info/folder.trashinfo");
    std::filesystem::create_symlink("a.trashinfo", trash / "info/link.trashinfo");
    EXPECT_EQ(trash::count_trashinfo_entries(trash.path()), 5u);
    // A trash that does not exist counts as 0 and is no error for the caller.
    EXPECT_EQ(trash::count_trashinfo_entries(trash / "missing"), 0u);
}

TEST(LowBits, KeepsTheLow32BitsAsASignedNumber)
{
    // The total wraps modulo 4294967296 and is then read as signed. For 6000000005 the remainder
    // is 1705032709, which is below 2147483648 and stays positive; 2147483648 itself sets the top
    // bit and becomes INT_MIN.
    const std::pair<std::uint64_t, std::int32_t> cases[] = {
        {0, 0},
        {2147483647, INT_MAX},
        {2147483648u, INT_MIN},
        {4294967295u, -1},
        {4294967296u, 0},
        {4294967296u + 5, 5},
        {6000000005u, 1705032709},
        {UINT64_MAX, -1},
    };
    for (const auto& [total, low] : cases)
        EXPECT_EQ(trash::low_32_bits(total), low) << total;
}

// The home trash, and volumes of every kind, each with a trash of a different
// size, so the total says which were counted.
class CountedWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Trash folders carry the user's number in their names, so it is kept as text for building
        // paths.
        uid_ = std::to_string(::getuid());

        // The home folder lies on a memory file system: its trash counts all the same.
        world_.add_volume("home", 0, 70, "tmpfs");
        add_items(world_.home_trash(), 2);
        write_file(world_.home_trash() + "/info/not-an-item", "");

        // The space has to be escaped in the mount table and decoded again, or this volume's 7
        // items would be missed.
        const std::string spaced = world_.add_volume("disk with space", 8, 0, "ext4");
        make_dir(spaced + "/.Trash", 01777);
        add_items(spaced + "/.Trash/" + uid_, 4);
        // One volume may have both kinds of trash, and both count: 4 + 3.
        add_items(spaced + "/.Trash-" + uid_, 3);
        // A folder of the same file system bound elsewhere is no other volume.
        const std::string bound = world_.add_volume("bound", 8, 0, "ext4", "/sub");
        // Device 8:0 is already listed with root "/", and this entry shows its "/sub". The 11
        // items must stay out of the total.
        add_items(bound + "/.Trash-" + uid_, 11);

        const std::string partition = world_.add_volume("partition", 8, 1, "ext4");
        make_dir(partition + "/.Trash", 0777);  // not sticky: not used
        add_items(partition + "/.Trash/" + uid_, 5);
        add_items(partition + "/.Trash-" + uid_, 1);

        const std::string linked = world_.add_volume("linked", 8, 2, "xfs");
        make_dir(linked + "/real", 01777);
        add_items(linked + "/real/" + uid_, 6);
        // The target is a sticky folder that would do by itself; the 6 items are left out because
        // .Trash is a link to it.
        std::filesystem::create_directory_symlink(linked + "/real", linked + "/.Trash");

        // Of these five, the usb volume's 7 and the tmp volume's 9 enter the total; 8, 10 and 12
        // must not.
        for (const auto& [name, major, minor, type, items] :
             {std::tuple{"usb", 8, 16, "vfat", 7}, {"nfs", 0, 71, "nfs4", 8}, {"tmp", 0, 72, "tmpfs", 9},
              {"sshfs", 0, 73, "fuse.sshfs", 10}, {"cifs", 0, 74, "cifs", 12}}) {
            const std::string top = world_.add_volume(name, major, minor, type);
            add_items(top + "/.Trash-" + uid_, items);
        }
    }

    // The home trash, the disks', the USB stick's and the tmpfs's: not the
    // network and FUSE volumes'.
    static constexpr std::uint64_t expected_total = 2 + 4 + 3 + 1 + 9 + 7;
    TrashWorld world_;
    std::string uid_;
};

TEST_F(CountedWorld, CountsTheHomeTrashAndTheTrashesOfDiskAndMemoryVolumes)
{
    trash::TrashCounter counter(world_.env());
    EXPECT_EQ(counter.count_items(), expected_total);
    const std::string spaced = world_.path("disk with space");
    // The home trash comes first, then the volumes sorted by mount point and not in table order:
    // usb was added before tmp but is listed after it. Within a volume, .Trash/UID precedes
    // .Trash-UID.
    EXPECT_EQ(counter.counted_dirs(),
              (std::vector<std::string>{world_.home_trash(), spaced + "/.Trash/" + uid_, spaced + "/.Trash-" + uid_,
                                        world_.path("partition/.Trash-") + uid_, world_.path("tmp/.Trash-") + uid_,
                                        world_.path("usb/.Trash-") + uid_}));
}

TEST_F(CountedWorld, AddsTheCountsAs64BitsWhoseLowBitsTheGadgetShows)
{
    // No trash of four billion items can be made: the seam reports them.
    std::map<std::string, std::uint64_t> reported = {
        {world_.home_trash(), 5},
        {world_.path("disk with space/.Trash/") + uid_, 3000000000u},
        {world_.path("disk with space/.Trash-") + uid_, 3000000000u},
        {world_.path("partition/.Trash-") + uid_, 0},
        {world_.path("tmp/.Trash-") + uid_, 0},
        {world_.path("usb/.Trash-") + uid_, 0},
    };
    trash::TrashCounterHooks hooks;
    // at() throws for a folder that is not in the map, so counting an unexpected trash fails the
    // test and does not add a silent 0.
    hooks.count_dir = [&](const std::string& dir, trash::NameSet*) { return reported.at(dir); };
    trash::TrashCounter counter(world_.env(), hooks);
    const std::uint64_t total = counter.count_items();
    EXPECT_EQ(total, 6000000005u);
    EXPECT_EQ(trash::low_32_bits(total), 1705032709);
}

TEST(UnreadableTrash, AddsNothing)
{
    // Root reads any folder: the check runs as nobody, who owns the trashes.
    const trash_count_test::Nobody nobody;
    TrashWorld world;
    // Mode 0755 lets another user pass through the root folder to what lies below it.
    ASSERT_EQ(::chmod(world.root().c_str(), 0755), 0);
    const std::string volume = world.add_volume("volume", 8, 0, "ext4");
    trash::TrashEnvironment env = world.env();
    // The environment's uid picks the .Trash-UID folder, so it must be the number used in
    // volume_trash below.
    env.uid = nobody.uid();
    const std::string volume_trash = volume + "/.Trash-" + std::to_string(nobody.uid());
    add_items(world.home_trash(), 3);
    add_items(volume_trash, 2);
    nobody.give(world.root());

    const std::string info = world.home_trash() + "/info";
    // The body may run in a child process, whose failed expectations would not reach this test. It
    // therefore packs its counts and log lines into one string, and the checks follow in the
    // parent.
    const std::string seen = nobody.run([&] {
        const testing_support::LogCapture log;
        trash::TrashCounter counter(env);
        std::string out = std::to_string(counter.count_items());
        ::chmod(info.c_str(), 0);
        // With info unreadable the home trash's 3 items drop out and the volume's 2 remain. The
        // long-lived counter and a count from scratch must agree on that.
        out += " " + std::to_string(counter.count_items()) + "/" + std::to_string(trash_count_test::fresh_count(env));
        ::chmod(info.c_str(), 0700);
        // The same counter has to recover once the folder is readable again: 3 + 2 = 5.
        out += " " + std::to_string(counter.count_items());
        // The unreadable folder is told of once, however often it is counted.
        for (const std::string& line : testing_support::LogCapture::lines)
            out += "\n" + line;
        return out;
    });
    const auto lines = seen.find('\n');
    EXPECT_EQ(seen.substr(0, lines), "5 2/2 5");
    // Without a newline, find returns npos, and substr(npos) would throw. Starting at seen.size()
    // gives an empty string, so a missing log line shows as a plain mismatch.
    EXPECT_EQ(seen.substr(lines == std::string::npos ? seen.size() : lines),
              "\ncannot read the trash folder " + info + ", its items are not counted: Permission denied");
}

}  // namespace
