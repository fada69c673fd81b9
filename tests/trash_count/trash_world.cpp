/*
 * Builds a small file tree and a matching mountinfo file that stand in for a computer's volumes. A
 * TrashWorld keeps one text line per volume and rewrites the table after each change, so code
 * given its environment sees the new state on its next read. The free functions fill trashes and
 * count them from scratch, as a yardstick for the counter under test.
 */
#include "tests/trash_count/trash_world.h"

#include "tests/support/mountinfo_text.h"

#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "trash/linux/mount_table.h"
#include "trash/linux/trash_places.h"
#include "trash/linux/volumes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace trash_count_test {

using testing_support::write_file;

void make_dir(const std::string& path, unsigned mode)
{
    std::filesystem::create_directories(path);
    // A separate chmod is needed because the umask would trim the mode at creation. It touches the
    // last folder only; parents made on the way keep default modes.
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("chmod failed: " + path);
}

TrashWorld::TrashWorld()
{
    make_dir(path("home"));
    env_.home = path("home");
    env_.uid = ::getuid();
    env_.mountinfo_path = path("mountinfo");
    // Written even without volumes, so that the table file exists from the start.
    write_mount_table();
}

std::string TrashWorld::home_trash() const { return trash::home_trash_dir(env_); }

std::string escape_mount_path(const std::string& path) { return testing_support::escape_mountinfo_field(path); }

std::string TrashWorld::add_volume(const std::string& name, unsigned major, unsigned minor,
                                   const std::string& fs_type, const std::string& root, const std::string& source)
{
    const std::string mount_point = path(name);
    make_dir(mount_point);
    const int id = next_id_++;
    // For ("bound", 8, 0, "ext4", "/sub") with id N the line reads "N 1 8:0 /sub MOUNT_POINT
    // rw,relatime shared:N - ext4 SOURCE rw". The three free-text fields are escaped, since a bare
    // space would shift the fields after it.
    lines_.push_back({mount_point, std::to_string(id) + " 1 " + std::to_string(major) + ":" + std::to_string(minor)
                                       + " " + escape_mount_path(root) + " " + escape_mount_path(mount_point)
                                       + " rw,relatime shared:" + std::to_string(id) + " - " + fs_type + " "
                                       + escape_mount_path(source) + " rw"});
    write_mount_table();
    return mount_point;
}

void TrashWorld::remove_volume(const std::string& name)
{
    const std::string mount_point = path(name);
    // Compares the unescaped mount point stored beside the text, so names with spaces match. Only
    // the table line goes; the folder and its trash stay on disk.
    std::erase_if(lines_, [&](const Line& line) { return line.mount_point == mount_point; });
    write_mount_table();
}

void TrashWorld::write_mount_table() const
{
    std::string text;
    for (const Line& line : lines_)
        text += line.text + "\n";
    write_file(env_.mountinfo_path, text);
}

void add_items(const std::string& trash_dir, int count, const std::string& prefix)
{
    // Leaves an existing parent's mode alone, so a .Trash made sticky beforehand stays sticky.
    make_dir(trash_dir + "/info", 0700);
    make_dir(trash_dir + "/files", 0700);
    for (int i = 0; i < count; ++i) {
        // Numbering starts at 0 on each call: a second call needs another prefix to add items, or
        // it writes the same names again.
        const std::string name = prefix + std::to_string(i);
        write_file(trash_dir + "/files/" + name, "x");
        write_file(trash_dir + "/info/" + name + ".trashinfo",
                   "[Trash Info]\nPath=/tmp/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
    }
}

std::uint64_t fresh_count(const trash::TrashEnvironment& env)
{
    // Reads the table and scans the folders anew on each call and keeps nothing, so its result
    // cannot inherit a mistake from an earlier count.
    const auto volumes = trash::list_volumes(trash::read_mount_table(env.mountinfo_path));
    std::uint64_t total = 0;
    for (const std::string& dir :
         trash::existing_trash_dirs(trash::trash_places(env, volumes), env, &trash::TrashPlace::counted))
        total += trash::count_trashinfo_entries(dir);
    return total;
}

}  // namespace trash_count_test
