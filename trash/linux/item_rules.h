#pragma once

#include "trash/linux/environment.h"
#include "trash/linux/trash_put.h"
#include "trash/linux/trash_targets.h"
#include "trash/linux/volumes.h"

#include <optional>
#include <string>
#include <vector>

namespace trash {

// What may not go to the trash, whatever the trash: names that are no item,
// the trash and what holds it, a trash folder, a volume's top folder, a
// folder that holds a mount point.
class ItemRules final {
public:
    // `env` and `volumes` are the writer's and outlive this.
    ItemRules(const TrashEnvironment& env, const std::vector<Volume>& volumes) : env(env), volumes(volumes) {}

    // The absolute form of `given` without trailing slashes, split into its
    // parent folder and its name; or why it names no item to trash.
    static std::optional<TrashResult> normalise(const std::string& given, std::string& parent, std::string& base);

    // Why the item at `path` (named `base` in `parent`, both without links;
    // a folder when `is_folder`) may not go to `target`. Nothing when it may.
    std::optional<TrashResult> refusal(const std::string& path, const std::string& base, const std::string& parent,
                                       const Target& target, bool is_folder);

    // The mount points as read with the volumes, for the next drop.
    void use_mount_points(std::vector<std::string> points);
    // A new drop: the mount table is read again at its first folder, unless
    // use_mount_points gave it since the last drop.
    void forget_mount_points();

private:
    // A mount point inside `folder`, if any: such a folder is not trashed,
    // since the mounted file system would move into the trash with it.
    std::optional<std::string> mount_point_inside(const std::string& folder);
    // $topdir/.Trash or $topdir/.Trash-$uid of any volume.
    bool is_volume_trash(const std::string& base, const std::string& parent) const;

    const TrashEnvironment& env;
    const std::vector<Volume>& volumes;
    std::optional<std::vector<std::string>> mount_points;  // read at the first folder of a drop
    bool mount_points_fresh = false;  // read with the volumes, for the first drop
};

}  // namespace trash
