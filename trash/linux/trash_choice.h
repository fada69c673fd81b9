#pragma once

#include "trash/linux/trash_places.h"

#include <string>
#include <vector>

namespace trash {

// What the writer knows about an item before it picks the trash to move it
// to: plain facts, gathered by the caller, so that the rules below need no
// disk and no mounts.
struct TrashFacts {
    std::string item;                   // the item, absolute, parent without links
    bool on_home_trash_device = false;  // it lies on the home trash's file system
    std::string home_trash;             // the home trash in use
    bool has_volume = false;            // the mount table names a volume that holds it
    std::string top_dir;                // that volume's top folder
    bool top_dir_on_item_device = false;  // the top folder lies on the item's file system
    bool admin_trash_exists = false;    // something is named $topdir/.Trash (its checks come later)
};

struct TrashCandidate {
    std::string path;
    TrashCheck check = TrashCheck::CreateIfMissing;

    bool operator==(const TrashCandidate&) const = default;
};

// The trash directories to try for the item, in order, taken from the
// written places: the home trash for an item on its file system, else
// $topdir/.Trash/$uid (when there is a $topdir/.Trash) then
// $topdir/.Trash-$uid of the volume that holds it. Empty when no volume holds
// it on its own file system, or its volume's trashes are not written: it has
// no trash.
std::vector<TrashCandidate> choose_target(const TrashFacts& facts, const std::vector<TrashPlace>& places);

}  // namespace trash
