#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trash {

// One line of /proc/self/mountinfo.
struct MountEntry {
    unsigned major = 0, minor = 0;  // device of the file system (st_dev of its files)
    std::string root;               // the folder of the file system mounted here ("/" = all of it)
    std::string mount_point;
    std::string fs_type;            // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;             // "/dev/vda1", "server:/export", "tmpfs", ...
    std::string options;            // per-mount options ("rw,relatime")
};

// Parses mountinfo text. Octal escapes (\040 space, \011 tab, \012 newline,
// \134 backslash) are decoded; lines that do not have the expected fields are
// skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// Reads and parses the mount table file; an unreadable file gives no entries.
std::vector<MountEntry> read_mount_table(const std::string& mountinfo_path);

}  // namespace trash
