#pragma once

#include "trash/linux/environment.h"
#include "trash/linux/trash_dirs.h"
#include "trash/linux/volumes.h"

#include <string>
#include <vector>

namespace trash {

// What must hold of a trash directory before it is used.
enum class TrashCheck {
    HomeTrash,         // the home trash: a link to it is followed; made with its parents when missing
    TopTrashDirCheck,  // $topdir/.Trash must be a real sticky folder (no link) and
                       // $uid in it the user's own; that one is made when missing
    CreateIfMissing,   // a folder of the user's (no link); made when missing
};

// One place where a trash of the user may be, and what the program does
// with it.
struct TrashPlace {
    std::string path;     // the trash directory as the layout names it
    std::string top_dir;  // the top folder of its volume; empty for the home trash
    TrashCheck check = TrashCheck::CreateIfMissing;
    bool counted = false;  // its items are counted
    bool emptied = false;  // Empty deletes its items
    bool written = false;  // a drop may put items there

    bool operator==(const TrashPlace&) const = default;
};

// Whether the trashes of a volume of this kind are counted and written: on
// local disks, removable or not, and memory file systems. Network and FUSE
// volumes are neither: a count reads them on the window's thread, where a
// share or a FUSE process that stops answering would hold the window, so no
// drop fills a trash there that the count would have to wait for. System
// file systems hold no trash of the user's.
bool uses_trashes(VolumeKind kind);

// Every place a trash of the user may be, from one reading of the mount
// table: the home trash first ($XDG_DATA_HOME/Trash, counted, emptied and
// written whatever volume holds it), then for each volume in the volumes'
// order $topdir/.Trash/$uid and $topdir/.Trash-$uid. A volume's trashes are
// emptied on every volume (other programs may have filled them), and counted
// and written where uses_trashes says, so a drop never fills a trash that
// the count leaves out. The counter, the lister and the writer each take the
// places they use from this one list.
std::vector<TrashPlace> trash_places(const TrashEnvironment& env, const std::vector<Volume>& volumes);

// The trash directories of the places `use` selects (&TrashPlace::counted or
// &TrashPlace::emptied) that exist and pass their checks, in the list's
// order, nothing made: the home trash as home_trash_in_use finds it, then
// the volumes' trashes. Each directory once: two paths to one folder (a
// link, a folder reached through two routes) count as one. A trash with a
// trash_layout_problem is left out and, when `unusable` is given, added there.
std::vector<std::string> existing_trash_dirs(const std::vector<TrashPlace>& places, const TrashEnvironment& env,
                                             bool TrashPlace::*use, std::vector<UnusableTrash>* unusable = nullptr);

}  // namespace trash
