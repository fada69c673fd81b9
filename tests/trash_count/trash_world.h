#pragma once

#include "trash/linux/environment.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trash_count_test {

// A home folder, volumes (plain folders standing in for mount points) and a
// mount table the test writes, all inside one temporary folder.
class TrashWorld final {
public:
    TrashWorld();

    const std::string& root() const { return temp_.path(); }
    std::string path(const std::string& name) const { return temp_ / name; }
    trash::TrashEnvironment env() const { return env_; }
    std::string home_trash() const;

    // A folder at `name` listed in the mount table as `fs_type` on device
    // major:minor (bind mounts pass the same device and a `root` below "/").
    // Returns its path.
    std::string add_volume(const std::string& name, unsigned major, unsigned minor, const std::string& fs_type,
                           const std::string& root = "/", const std::string& source = "/dev/fake");
    // Drops every mount of `name` from the table.
    void remove_volume(const std::string& name);
    void write_mount_table() const;

private:
    struct Line {
        std::string mount_point;
        std::string text;
    };

    testing_support::TempDir temp_;
    trash::TrashEnvironment env_;
    std::vector<Line> lines_;
    int next_id_ = 100;
};

// Creates `trash_dir`/info with `count` NAME.trashinfo entries (and their
// files/ entries), named with `prefix`.
void add_items(const std::string& trash_dir, int count, const std::string& prefix = "item");
void make_dir(const std::string& path, unsigned mode = 0755);

// What a full pass over every counted trash finds now, without any cache.
std::uint64_t fresh_count(const trash::TrashEnvironment& env);

// The mountinfo form of a path: space, tab, newline and backslash as octal escapes.
std::string escape_mount_path(const std::string& path);

}  // namespace trash_count_test
