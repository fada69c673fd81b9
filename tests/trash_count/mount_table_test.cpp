/*
 * Checks the way from mountinfo text to mount entries at three levels: parse_mountinfo on strings,
 * read_mount_table on a file, and MountTableWatch on a file that changes between calls. The parser
 * tests hand in their own text, so they need no real mounts. The watch tests depend on the order
 * of calls: changed() answers relative to the call before it, so each test takes the first table
 * before it alters anything. The last test mounts a real tmpfs and is skipped where that is
 * refused.
 */
#include "trash/linux/mount_table_watch.h"
#include "trash/linux/mount_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using trash::parse_mountinfo;

// The first line has two optional fields before the "-" and the second has none, so fs_type and
// source must be found from the separator, not from a fixed column.
TEST(ParseMountinfo, ReadsTheFieldsAroundOptionalOnes)
{
    const auto entries = parse_mountinfo(
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "29 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].major, 98u);
    EXPECT_EQ(entries[0].minor, 0u);
    EXPECT_EQ(entries[0].root, "/mnt1");
    EXPECT_EQ(entries[0].mount_point, "/mnt2");
    EXPECT_EQ(entries[0].options, "rw,noatime");
    EXPECT_EQ(entries[0].fs_type, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[1].mount_point, "/");
    EXPECT_EQ(entries[1].major, 254u);
    EXPECT_EQ(entries[1].minor, 1u);
}

TEST(ParseMountinfo, DecodesOctalEscapes)
{
    // The doubled backslashes are C++ spelling: the parser sees \040, a backslash and three octal
    // digits. \040 is 32, a space, while \400 would be 256 and fits no byte, so it stays as text.
    // In \134040 the first four characters give a backslash and decoding goes on after them, so
    // 040 is not read as a second escape.
    const struct {
        const char* written;
        std::string meant;
    } cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b", "/a\tb"},
        {"/a\\012b", "/a\nb"},
        {"/a\\134b", "/a\\b"},
        {"/a\\134040", "/a\\040"},         // an escaped backslash followed by digits
        {"/\\303\\274", "/\xc3\xbc"},       // any byte
        {"/a\\04", "/a\\04"},               // too short: kept as written
        {"/a\\08x", "/a\\08x"},             // not octal
        {"/a\\400", "/a\\400"},             // above one byte
        {"/end\\", "/end\\"},
    };
    for (const auto& c : cases) {
        const auto entries = parse_mountinfo(std::string("1 0 8:1 / ") + c.written + " rw - ext4 /dev/sda1 rw\n");
        ASSERT_EQ(entries.size(), 1u) << c.written;
        EXPECT_EQ(entries[0].mount_point, c.meant) << c.written;
    }
}

TEST(ParseMountinfo, SkipsLinesWithoutTheExpectedFields)
{
    // One bad line must cost no other line its entry: good lines stand after the bad ones and keep
    // their order. The field after the source may be absent, as /nosuperoptions shows.
    const auto entries = parse_mountinfo(
        "\n"
        "garbage\n"
        "1 0 8:1 / /short\n"                              // no options, no separator
        "2 0 8:1 / /nosep rw shared:1 ext4 /dev/sda1 rw\n"  // no "-"
        "3 0 8:1 / /notype rw -\n"
        "4 0 8:1 / /nosource rw - ext4\n"
        "5 0 x:1 / /baddev rw - ext4 /dev/sda1 rw\n"
        "6 0 8: / /baddev2 rw - ext4 /dev/sda1 rw\n"
        "a 0 8:1 / /badid rw - ext4 /dev/sda1 rw\n"
        "7 0 8:1 / /good rw - ext4 /dev/sda1 rw\n"
        "8 0 8:2 / /nosuperoptions rw - ext4 /dev/sda2\n"
        "9 0 8:3 / /last rw - ext4 /dev/sda3 rw");       // no final newline
    std::vector<std::string> points;
    for (const auto& entry : entries)
        points.push_back(entry.mount_point);
    EXPECT_EQ(points, (std::vector<std::string>{"/good", "/nosuperoptions", "/last"}));
}

TEST(ReadMountTable, ReadsTheSystemTableAndNothingFromAMissingFile)
{
    const auto entries = trash::read_mount_table("/proc/self/mountinfo");
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.mount_point == "/"; }));
    EXPECT_TRUE(trash::read_mount_table("/nonexistent/mountinfo").empty());
}

TEST(MountTableWatch, ReportsAWrittenTableOnlyWhenItsTextChanges)
{
    testing_support::TempDir temp;
    const std::string table = temp / "mountinfo";
    const std::string line = "1 0 8:1 / /a rw - ext4 /dev/sda1 rw\n";
    testing_support::write_file(table, line);
    trash::MountTableWatch watch(table);
    // The first call reports the table even though nothing has changed yet, so a caller needs no
    // separate initial read.
    auto first = watch.changed();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 1u);
    EXPECT_FALSE(watch.changed().has_value());
    testing_support::write_file(table, line + "2 0 8:2 / /b rw - ext4 /dev/sda2 rw\n");
    auto second = watch.changed();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->size(), 2u);
    ::unlink(table.c_str());
    // A table that vanished counts as a change to an empty one: the optional holds a value, and
    // the list inside is empty.
    auto gone = watch.changed();
    ASSERT_TRUE(gone.has_value());
    EXPECT_TRUE(gone->empty());
}

TEST(MountTableWatch, SeesAMountInTheSystemTable)
{
    trash::MountTableWatch watch("/proc/self/mountinfo");
    ASSERT_TRUE(watch.changed().has_value());
    EXPECT_FALSE(watch.changed().has_value());
    testing_support::TempDir temp;
    if (::system(("mount -t tmpfs trashlet-watch " + temp.path() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    auto after_mount = watch.changed();
    // Unmount before the first assertion: a failed ASSERT returns at once and would leave the
    // tmpfs mounted on the temporary folder.
    const bool unmounted = ::system(("umount " + temp.path()).c_str()) == 0;
    ASSERT_TRUE(after_mount.has_value());
    EXPECT_TRUE(std::any_of(after_mount->begin(), after_mount->end(),
                            [&](const auto& e) { return e.mount_point == temp.path(); }));
    ASSERT_TRUE(unmounted);
    auto after_unmount = watch.changed();
    ASSERT_TRUE(after_unmount.has_value());
    EXPECT_FALSE(std::any_of(after_unmount->begin(), after_unmount->end(),
                             [&](const auto& e) { return e.mount_point == temp.path(); }));
    EXPECT_FALSE(watch.changed().has_value());
}

}  // namespace
