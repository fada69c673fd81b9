#include "trash/linux/volumes.h"

#include "base/linux/posix_io.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trash {

namespace {

bool is_one_of(std::string_view type, std::initializer_list<std::string_view> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// File systems on another machine (a virtual machine's host too), whatever
// device number they report.
bool is_network_type(std::string_view type)
{
    return is_one_of(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                            "lustre", "gfs2", "ocfs2", "davfs", "coda", "sshfs", "virtiofs", "vboxsf", "vmhgfs"});
}

// FUSE file systems without a block device: "fuse", "fuse.NAME". "fuseblk"
// (ntfs-3g and the like on a local disk) is judged by its block device like
// any other.
bool is_fuse_type(std::string_view type)
{
    return type == "fuse" || type.starts_with("fuse.");
}

bool is_memory_type(std::string_view type)
{
    return is_one_of(type, {"tmpfs", "ramfs"});
}

// Local disk file systems that pool devices and report an anonymous device
// number (major 0) for each subvolume or dataset.
bool is_pooled_disk_type(std::string_view type)
{
    return is_one_of(type, {"btrfs", "zfs", "bcachefs"});
}

// The kernel's own folders: what is mounted there (the cgroup tmpfs in
// /sys/fs/cgroup, POSIX shared memory in /dev/shm) is no place for the
// user's files, whatever its type.
bool in_kernel_folders(const std::string& mount_point)
{
    for (const char* folder : {"/proc", "/sys", "/dev"})
        if (mount_point == folder || posix::path_inside(mount_point, folder))
            return true;
    return false;
}

VolumeKind kind_of(const MountEntry& mount)
{
    if (in_kernel_folders(mount.mount_point))
        return VolumeKind::System;
    if (is_network_type(mount.fs_type))
        return VolumeKind::Network;
    if (is_fuse_type(mount.fs_type))
        return VolumeKind::Fuse;
    if (is_memory_type(mount.fs_type))
        return VolumeKind::Memory;
    // Major 0 is the kernel's anonymous devices: file systems without a disk.
    return mount.major != 0 || is_pooled_disk_type(mount.fs_type) ? VolumeKind::Disk : VolumeKind::System;
}

// Of two mounts of one file system, the one that shows all of it, else the
// one nearer the root.
bool preferred(const MountEntry& a, const MountEntry& b)
{
    const bool a_whole = a.root == "/", b_whole = b.root == "/";
    if (a_whole != b_whole)
        return a_whole;
    if (a.mount_point.size() != b.mount_point.size())
        return a.mount_point.size() < b.mount_point.size();
    return a.mount_point < b.mount_point;
}

std::string absolute(const std::string& path)
{
    if (path.starts_with('/'))
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// Where the path really lies. A link is an entry of its parent folder, so only
// the parent is resolved.
std::string real_location(const std::string& path)
{
    std::string full = absolute(path);
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    struct stat st;
    if (::lstat(full.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (auto resolved = posix::real_path(full))
            return *resolved;
    }
    const auto slash = full.rfind('/');
    if (slash == std::string::npos || full == "/")
        return full;
    const std::string parent = slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    auto resolved_parent = posix::real_path(parent);
    if (!resolved_parent)
        return full;
    return (*resolved_parent == "/" ? "" : *resolved_parent) + "/" + name;
}

}  // namespace

std::vector<Volume> list_volumes(const std::vector<MountEntry>& mounts)
{
    // A mount point mounted over again hides the earlier mount: the later line wins.
    std::map<std::string, const MountEntry*> visible;
    for (const MountEntry& mount : mounts) {
        if (mount.mount_point.starts_with('/'))
            visible[mount.mount_point] = &mount;
    }
    std::map<std::pair<unsigned, unsigned>, const MountEntry*> by_device;
    for (const auto& [point, mount] : visible) {
        auto [it, inserted] = by_device.try_emplace({mount->major, mount->minor}, mount);
        if (!inserted && preferred(*mount, *it->second))
            it->second = mount;
    }
    std::vector<Volume> volumes;
    volumes.reserve(by_device.size());
    for (const auto& [device, mount] : by_device)
        volumes.push_back({mount->mount_point, mount->fs_type, mount->major, mount->minor, kind_of(*mount)});
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.top_dir < b.top_dir; });
    return volumes;
}

const Volume* volume_of(const std::string& path, const std::vector<Volume>& volumes)
{
    const std::string location = real_location(path);
    std::vector<const Volume*> candidates;
    for (const Volume& volume : volumes) {
        if (location == volume.top_dir || posix::path_inside(location, volume.top_dir))
            candidates.push_back(&volume);
    }
    if (candidates.empty())
        return nullptr;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Volume* a, const Volume* b) { return a->top_dir.size() > b->top_dir.size(); });

    // The mount table may be stale or a mount hidden: take the nearest mount
    // point on the path's own device when there is one.
    // An item that does not exist (yet) lies on the device of its nearest existing folder.
    struct stat item;
    std::string probe = location;
    while (::lstat(probe.c_str(), &item) != 0) {
        const auto slash = probe.rfind('/');
        if (probe == "/" || slash == std::string::npos)
            return candidates.front();
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    for (const Volume* volume : candidates) {
        struct stat top;
        if (::stat(volume->top_dir.c_str(), &top) == 0 && top.st_dev == item.st_dev)
            return volume;
    }
    return candidates.front();
}

}  // namespace trash
