#include "trash/linux/volumes.h"

#include "base/linux/posix_io.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace trash {

namespace {

// File systems that are never a fixed disk, whatever device they report:
// network and FUSE file systems, memory file systems, container overlays,
// optical and read-only images.
bool never_fixed_type(std::string_view type)
{
    static constexpr std::array<std::string_view, 30> types = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
        "lustre", "gfs2", "ocfs2", "davfs", "coda", "fuse", "sshfs",
        "tmpfs", "ramfs", "devtmpfs", "hugetlbfs", "overlay", "aufs", "unionfs",
        "squashfs", "iso9660", "udf", "proc", "sysfs", "autofs",
    };
    // "fuse.sshfs", "fuse.gvfsd-fuse", ...; "fuseblk" (ntfs-3g and the like on a
    // local disk) is judged by its block device like any other.
    if (type.starts_with("fuse."))
        return true;
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<std::string> read_small_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The block device behind a mount: its own device number, or for file systems
// that report an anonymous device (btrfs, major 0) the device named as source.
std::optional<std::pair<unsigned, unsigned>> block_device_of(const MountEntry& mount)
{
    if (mount.major != 0)
        return std::pair{mount.major, mount.minor};
    if (!mount.source.starts_with("/dev/"))
        return std::nullopt;
    struct stat st;
    if (::stat(mount.source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    return std::pair{static_cast<unsigned>(::major(st.st_rdev)), static_cast<unsigned>(::minor(st.st_rdev))};
}

constexpr unsigned scsi_cdrom_major = 11;
constexpr std::string_view scsi_type_rom = "5";

// A disk that sysfs reports as not removable and not optical. A partition
// carries no "removable" of its own: its disk is the folder above it.
bool is_fixed_disk(unsigned major, unsigned minor, const std::string& sysfs_root)
{
    if (major == scsi_cdrom_major)
        return false;
    const std::string device = sysfs_root + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    const std::string disk = exists(device + "/partition") ? device + "/.." : device;
    if (read_small_file(disk + "/removable") != "0")
        return false;
    return read_small_file(disk + "/device/type") != scsi_type_rom;
}

bool is_fixed(const MountEntry& mount, const std::string& sysfs_root)
{
    if (never_fixed_type(mount.fs_type))
        return false;
    const auto device = block_device_of(mount);
    return device && is_fixed_disk(device->first, device->second, sysfs_root);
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

std::vector<Volume> list_volumes(const std::vector<MountEntry>& mounts, const std::string& sysfs_root)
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
        volumes.push_back({mount->mount_point, mount->fs_type, mount->major, mount->minor, is_fixed(*mount, sysfs_root)});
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
