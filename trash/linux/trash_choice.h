#pragma once

#include <string>
#include <vector>

namespace trash {

// What the writer knows about an item before it picks the trash to move it
// to: plain facts, gathered by the caller, so that the rules below need no
// disk and no mounts.
struct TrashFacts {
    std::string item;                   // the item, absolute, parent without links
    unsigned uid = 0;
    bool on_home_trash_device = false;  // it lies on the home trash's file system
    std::string home_trash;             // the home trash in use
    bool has_volume = false;            // the mount table names a volume that holds it
    std::string top_dir;                // that volume's top folder
    bool top_dir_on_item_device = false;  // the top folder lies on the item's file system
    bool admin_trash_exists = false;    // something is named $topdir/.Trash (its checks come later)
};

// What must hold of a trash directory before items go there.
enum class TrashCheck {
    HomeTrash,         // the home trash: made with its parents when missing
    TopTrashDirCheck,  // $topdir/.Trash must be a real sticky folder (no link) and
                       // $uid in it the user's own; that one is made when missing
    CreateIfMissing,   // a folder of the user's (no link); made when missing
};

struct TrashCandidate {
    std::string path;
    TrashCheck check = TrashCheck::CreateIfMissing;

    bool operator==(const TrashCandidate&) const = default;
};

// The trash directories to try for the item, in order: the home trash for
// an item on its file system, else $topdir/.Trash/$uid (when there is a
// $topdir/.Trash) then $topdir/.Trash-$uid of the volume that holds it.
// Empty when no volume holds it on its own file system: it has no trash.
std::vector<TrashCandidate> choose_target(const TrashFacts& facts);

// True when `path` lies below `folder` (both absolute, without trailing "/").
bool path_inside(const std::string& path, const std::string& folder);

}  // namespace trash
