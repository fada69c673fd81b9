/*
 * Decides by paths alone whether an item may go to a trash. normalise() first makes the given name
 * absolute and splits it; refusal() then compares the resulting path with the target, the volumes
 * and, for folders, the mount points. The mount point list is kept between calls, so that the
 * items of one drop share one reading of the mount table.
 */
#include "trash/linux/item_rules.h"

#include "trash/linux/mount_table.h"
#include "base/linux/posix_io.h"
#include "trash/linux/trash_layout.h"
#include "trash/linux/trash_put_results.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace trash {

using posix::path_inside;

using trash_put_results::failed;
using trash_put_results::refused;

std::optional<TrashResult> ItemRules::normalise(const std::string& given, std::string& parent, std::string& base)
{
    if (given.empty())
        return refused("No file name given");
    std::string path = given;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return failed(errno);
        path = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    // Stops at one character, so "/" and "///" both end as "/" and meet the root check below.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        return refused("The root folder cannot be moved to the trash");
    // "/home/a/" gives parent "/home" and base "a"; for "/a" the slash is at 0 and the parent must
    // be "/" rather than an empty string.
    const auto slash = path.find_last_of('/');
    parent = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
    if (base == "." || base == "..")
        return refused("\"" + given + "\" does not name one item");
    return std::nullopt;
}

std::optional<TrashResult> ItemRules::refusal(const std::string& path, const std::string& base,
                                              const std::string& parent, const Target& target, bool is_folder)
{
    if (path == target.dir || path_inside(path, target.dir))
        return refused("Items in the trash cannot be moved to the trash");
    if (path_inside(target.dir, path))
        return refused("A folder that holds the trash cannot be moved to the trash");
    if (is_volume_trash(base, parent))
        return refused("A trash folder cannot be moved to the trash");
    if (!target.top.empty() && path == target.top)
        return refused("The top folder of a volume cannot be moved to the trash");
    if (is_folder) {
        if (const auto point = mount_point_inside(path))
            return refused("A folder that holds a mount point (" + *point + ") cannot be moved to the trash");
    }
    return std::nullopt;
}

void ItemRules::use_mount_points(std::vector<std::string> points)
{
    mount_points = std::move(points);
    mount_points_fresh = true;
}

// A list from use_mount_points() survives one call, which only clears the flag; the next call
// drops it, and mount_point_inside() reads the table anew.
void ItemRules::forget_mount_points()
{
    if (!mount_points_fresh)
        mount_points.reset();
    mount_points_fresh = false;
}

std::optional<std::string> ItemRules::mount_point_inside(const std::string& folder)
{
    if (!mount_points) {
        mount_points.emplace();
        for (auto& entry : read_mount_table(env.mountinfo_path))
            mount_points->push_back(std::move(entry.mount_point));
    }
    for (const auto& point : *mount_points)
        if (path_inside(point, folder))
            return point;
    return std::nullopt;
}

bool ItemRules::is_volume_trash(const std::string& base, const std::string& parent) const
{
    // The name alone is not enough: a folder called like a trash is refused only when its parent
    // is a volume's top folder.
    if (base != trash_layout::kAdminTrashName && base != trash_layout::user_trash_name(env.uid))
        return false;
    for (const auto& volume : volumes)
        if (volume.top_dir == parent)
            return true;
    return false;
}

}  // namespace trash
