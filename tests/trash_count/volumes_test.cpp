#include "trash/linux/volumes.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using trash_count_test::TrashWorld;

std::vector<trash::Volume> volumes_of(const TrashWorld& world)
{
    return trash::list_volumes(trash::read_mount_table(world.env().mountinfo_path));
}

TEST(ListVolumes, TellsTheKindsOfVolumeApart)
{
    using trash::VolumeKind;
    const struct {
        const char* name;
        unsigned major, minor;
        const char* type;
        VolumeKind kind;
    } cases[] = {
        {"disk", 254, 0, "ext4", VolumeKind::Disk},
        {"partition", 8, 1, "ext4", VolumeKind::Disk},
        {"fuseblk on a partition", 8, 1, "fuseblk", VolumeKind::Disk},
        {"usb stick", 8, 17, "vfat", VolumeKind::Disk},
        {"cdrom", 11, 0, "iso9660", VolumeKind::Disk},
        {"loop-mounted image", 7, 3, "squashfs", VolumeKind::Disk},
        {"btrfs subvolume", 0, 40, "btrfs", VolumeKind::Disk},
        {"zfs dataset", 0, 41, "zfs", VolumeKind::Disk},
        {"tmpfs", 0, 52, "tmpfs", VolumeKind::Memory},
        {"ramfs", 0, 53, "ramfs", VolumeKind::Memory},
        {"nfs", 0, 50, "nfs4", VolumeKind::Network},
        {"cifs", 0, 51, "cifs", VolumeKind::Network},
        {"nfs on a block device number", 254, 0, "nfs", VolumeKind::Network},
        {"virtiofs", 0, 59, "virtiofs", VolumeKind::Network},
        {"sshfs", 0, 54, "fuse.sshfs", VolumeKind::Fuse},
        {"bindfs", 0, 60, "fuse", VolumeKind::Fuse},
        {"proc", 0, 56, "proc", VolumeKind::System},
        {"devtmpfs", 0, 5, "devtmpfs", VolumeKind::System},
        {"overlay", 0, 57, "overlay", VolumeKind::System},
        {"cgroup", 0, 58, "cgroup2", VolumeKind::System},
        {"autofs", 0, 61, "autofs", VolumeKind::System},
    };
    // Each row mounted on its own, so none is folded into another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrashWorld single;
        const std::string top = single.add_volume("v", c.major, c.minor, c.type);
        const auto volumes = volumes_of(single);
        ASSERT_EQ(volumes.size(), 1u);
        EXPECT_EQ(volumes[0].top_dir, top);
        EXPECT_EQ(volumes[0].fs_type, c.type);
        EXPECT_EQ(volumes[0].kind, c.kind);
    }
}

TEST(ListVolumes, WhatIsMountedInTheKernelsFoldersIsASystemVolume)
{
    const std::vector<trash::MountEntry> mounts = {
        {0, 27, "/", "/dev/shm", "tmpfs", "tmpfs", "rw"},
        {0, 32, "/", "/sys/fs/cgroup", "tmpfs", "tmpfs", "ro"},
        {8, 1, "/", "/devices", "ext4", "/dev/sda1", "rw"},  // only named like one
    };
    std::vector<std::pair<std::string, trash::VolumeKind>> kinds;
    for (const trash::Volume& volume : trash::list_volumes(mounts))
        kinds.emplace_back(volume.top_dir, volume.kind);
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, trash::VolumeKind>>{
                         {"/dev/shm", trash::VolumeKind::System},
                         {"/devices", trash::VolumeKind::Disk},
                         {"/sys/fs/cgroup", trash::VolumeKind::System}}));
}

TEST(ListVolumes, KeepsOneMountPerFileSystemInByteOrder)
{
    TrashWorld world;
    // One file system mounted three times: a folder of it first, then all of
    // it at a long and at a short mount point; the whole one nearer the root wins.
    world.add_volume("z/sub-bind", 8, 0, "ext4", "/sub");
    world.add_volume("m/long/whole", 8, 0, "ext4");
    world.add_volume("m/whole", 8, 0, "ext4");
    // Only folders of another file system are mounted: the shortest mount point wins.
    world.add_volume("c/deeper", 8, 1, "ext4", "/x");
    world.add_volume("d", 8, 1, "ext4", "/y");
    // A mount point mounted over: the later mount hides the earlier one.
    world.add_volume("stacked", 8, 2, "ext4");
    world.add_volume("stacked", 8, 3, "ext4");
    world.add_volume("with space", 8, 4, "ext4");
    world.add_volume("\xc3\xa9", 8, 5, "ext4");  // sorts after ASCII letters by its bytes
    world.add_volume("y", 8, 6, "ext4");

    std::vector<std::pair<std::string, unsigned>> seen;
    for (const auto& volume : volumes_of(world))
        seen.emplace_back(volume.top_dir.substr(world.root().size() + 1), volume.minor);
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"d", 1}, {"m/whole", 0}, {"stacked", 3}, {"with space", 4}, {"y", 6}, {"\xc3\xa9", 5},
    };
    EXPECT_EQ(seen, expected);
}

class VolumeOf : public ::testing::Test {
protected:
    void SetUp() override
    {
        outer_ = world_.add_volume("outer", 8, 1, "ext4");
        inner_ = world_.add_volume("outer/inner", 8, 2, "ext4");
        world_.add_volume("outer2", 8, 3, "ext4");
        testing_support::write_file(inner_ + "/file", "x");
        testing_support::write_file(outer_ + "/file", "x");
        std::filesystem::create_symlink(inner_ + "/file", outer_ + "/link-into-inner");
        std::filesystem::create_directory_symlink(inner_, world_.path("dir-link"));
        volumes_ = volumes_of(world_);
    }

    std::string top_of(const std::string& path) const
    {
        const trash::Volume* volume = trash::volume_of(path, volumes_);
        return volume ? volume->top_dir : "(none)";
    }

    TrashWorld world_;
    std::string outer_, inner_;
    std::vector<trash::Volume> volumes_;
};

TEST_F(VolumeOf, FindsTheLongestMountPointOfTheRealLocation)
{
    EXPECT_EQ(top_of(inner_ + "/file"), inner_);
    EXPECT_EQ(top_of(outer_ + "/file"), outer_);
    EXPECT_EQ(top_of(inner_), inner_);
    EXPECT_EQ(top_of(inner_ + "/"), inner_);
    EXPECT_EQ(top_of(outer_ + "/./inner/../file"), outer_);
    // A link lies where it is, not where it points; a folder reached through a link is where it really is.
    EXPECT_EQ(top_of(outer_ + "/link-into-inner"), outer_);
    EXPECT_EQ(top_of(world_.path("dir-link") + "/file"), inner_);
    // A name that does not exist yet lies in its folder's volume.
    EXPECT_EQ(top_of(inner_ + "/not-yet"), inner_);
    // "outer2" is no folder of "outer".
    EXPECT_EQ(top_of(world_.path("outer2/file")), world_.path("outer2"));
    EXPECT_EQ(top_of(world_.path("home")), "(none)");
}

// Mounts made for one test, undone in reverse order however it ends.
class Mounts final {
public:
    ~Mounts()
    {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            ::umount(it->c_str());
    }
    bool tmpfs(const std::string& point) { return add(::mount("trashlet-test", point.c_str(), "tmpfs", 0, nullptr), point); }
    bool bind(const std::string& from, const std::string& point)
    {
        return add(::mount(from.c_str(), point.c_str(), nullptr, MS_BIND, nullptr), point);
    }

private:
    bool add(int result, const std::string& point)
    {
        if (result == 0)
            points_.push_back(point);
        return result == 0;
    }
    std::vector<std::string> points_;
};

TEST(VolumeOfMounted, TakesTheListedMountOnThePathsOwnDevice)
{
    // "t" is a tmpfs with another tmpfs at t/a; a folder of "t" is bound at
    // t/a/b, which the table does not list. A path below t/a/b is on t's file
    // system, so its volume is t, not the nearer t/a.
    TrashWorld world;
    Mounts mounts;
    const std::string t = world.path("t");
    trash_count_test::make_dir(t);
    if (!mounts.tmpfs(t))
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    trash_count_test::make_dir(t + "/sub");
    trash_count_test::make_dir(t + "/a");
    ASSERT_TRUE(mounts.tmpfs(t + "/a"));
    trash_count_test::make_dir(t + "/a/b");
    ASSERT_TRUE(mounts.bind(t + "/sub", t + "/a/b"));
    testing_support::write_file(t + "/a/b/file", "x");
    testing_support::write_file(t + "/a/file", "x");
    world.add_volume("t", 0, 90, "tmpfs");
    world.add_volume("t/a", 0, 91, "tmpfs");
    const auto volumes = volumes_of(world);

    const trash::Volume* through_bind = trash::volume_of(t + "/a/b/file", volumes);
    const trash::Volume* direct = trash::volume_of(t + "/a/file", volumes);
    ASSERT_NE(through_bind, nullptr);
    EXPECT_EQ(through_bind->top_dir, t);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->top_dir, t + "/a");
}

}  // namespace
