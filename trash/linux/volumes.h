#pragma once

#include "trash/linux/mount_table.h"

#include <string>
#include <vector>

namespace trash {

// What a mounted file system is, as far as its trashes go.
enum class VolumeKind {
    Disk,     // on a local block device, removable or not (a USB stick, a
              // memory card, an optical disc, a loop-mounted image too)
    Memory,   // a memory file system: tmpfs, ramfs
    Network,  // on another machine: NFS, SMB, sshfs, ...
    Fuse,     // served by a local process (FUSE) without a block device of its own
    System,   // no place for files of the user's: proc, sysfs, cgroup, devtmpfs,
              // container overlays and any other file system without a device,
              // and whatever is mounted in /proc, /sys or /dev (/dev/shm too)
};

// A mounted file system, once.
struct Volume {
    std::string top_dir;  // its mount point
    std::string fs_type;
    unsigned major = 0, minor = 0;
    VolumeKind kind = VolumeKind::System;
};

// Every mounted file system once: of the mounts of one device (bind mounts)
// the one of its root "/" is kept, else the one with the shortest mount point.
// Sorted by the byte order of the mount point.
std::vector<Volume> list_volumes(const std::vector<MountEntry>& mounts);

// The volume that holds `path`: the longest mount point that is a prefix of
// the path's real location (for a path that is itself a symbolic link, the
// location of its parent folder plus its name) and that lies on the same
// device as the path, so a stale table falls back to the enclosing mount.
// Null when no volume holds it.
const Volume* volume_of(const std::string& path, const std::vector<Volume>& volumes);

}  // namespace trash
