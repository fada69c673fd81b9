#pragma once

#include "trash/linux/mount_table.h"

#include <string>
#include <vector>

namespace trash {

// A mounted file system, once.
struct Volume {
    std::string top_dir;  // its mount point
    std::string fs_type;
    unsigned major = 0, minor = 0;
    bool fixed = false;   // a local, non-removable, non-optical block device
};

// Every mounted file system once: of the mounts of one device (bind mounts)
// the one of its root "/" is kept, else the one with the shortest mount point.
// Sorted by the byte order of the mount point. `sysfs_root` is where sysfs is
// mounted ("/sys"); it tells removable and optical devices apart.
std::vector<Volume> list_volumes(const std::vector<MountEntry>& mounts, const std::string& sysfs_root);

// The volume that holds `path`: the longest mount point that is a prefix of
// the path's real location (for a path that is itself a symbolic link, the
// location of its parent folder plus its name) and that lies on the same
// device as the path, so a stale table falls back to the enclosing mount.
// Null when no volume holds it.
const Volume* volume_of(const std::string& path, const std::vector<Volume>& volumes);

}  // namespace trash
