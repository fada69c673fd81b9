#pragma once

#include "trash/linux/environment.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trash {

// Something that could not be deleted, with the reason.
struct DeleteFailure {
    std::string path;
    std::string message;
    int error = 0;  // the system's error number behind it, when there was one
    // For a trash that emptying could not finish because its volume went
    // away or failed (`path` is then the volume's top folder): the listed
    // entries left in it. 0 for the failure of one entry.
    std::size_t items_left = 0;
};

// What emptying will delete in one trash directory, as found when listing.
struct TrashDirListing {
    struct Entry {
        std::string name;         // name in files/ (and info/ without ".trashinfo")
        unsigned char type = 0;   // d_type of the files/ entry (DT_UNKNOWN when none)
        bool has_file = false;    // a files/ entry exists
        bool has_info = false;    // an info/NAME.trashinfo exists
        // What was listed, so that only that is deleted. An item is the pair
        // of its file and its info file, and each half has to be the listed
        // one: an entry that took the name since (an item restored and another
        // trashed under its name) is another device or inode; an item restored
        // and trashed again keeps its file's inode but has a new info file,
        // which is another inode, size or time.
        std::uint64_t file_dev = 0;
        std::uint64_t file_ino = 0;
        std::uint64_t info_dev = 0;
        std::uint64_t info_ino = 0;
        std::int64_t info_size = 0;
        std::int64_t info_mtime_ns = 0;  // modification time, nanoseconds since 1970
        std::int64_t info_ctime_ns = 0;  // change time, nanoseconds since 1970
    };
    std::string dir;              // the trash directory ($XDG_DATA_HOME/Trash, ...)
    // The trash directory as listed, and the top folder of the file system it
    // lies on: an emptying that finds it gone from its place names the volume.
    std::uint64_t dir_dev = 0;
    std::uint64_t dir_ino = 0;
    std::string volume;
    // In the order of files/, then the info files without an item.
    std::vector<Entry> entries;
    // What a killed emptying left in the trash's expunged/ folder (folders
    // are moved there before anything inside them is deleted): no items, and
    // no entries of the progress, but finished by the next emptying.
    struct Unfinished {
        std::string name;
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
    };
    std::vector<Unfinished> unfinished;
    bool has_directorysizes = false;
};

struct TrashListing {
    std::vector<TrashDirListing> dirs;
    // Trashes left alone because their files/ or info/ is no real folder
    // (the count leaves them out too); emptying reports them.
    std::vector<DeleteFailure> unusable;

    // The items of the trash (one per .trashinfo): the N of "delete all N items".
    std::size_t item_count() const;
    // Everything emptying removes one by one (items and orphans): the progress total.
    std::size_t entry_count() const;
};

// Lists the given trash directories; a missing or unreadable one lists nothing.
// Each trash's files/ is read before its info/. Every trashing program writes
// an item's info file before it moves the item into files/, and a restore
// moves the item out before it removes the info file; so a files/ entry that
// the later read of info/ finds no info file for is no item on its way in
// (its info file would have been there before the entry was), and an item
// that arrives between the two reads shows as an info file without its item,
// which stays while it is young.
TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs);
// Lists every trash of the user: the home trash (a link there is followed)
// and the trashes of every mounted volume, fixed or not; trashes whose
// files/ or info/ is no real folder go to `unusable` instead.
TrashListing list_user_trash_contents(const TrashEnvironment& env);

// Called as emptying goes with (done, total): total is the listing's
// entry_count(), done rises by one as each entry (an item with both its
// halves, a file without an info file, an info file without its item) is
// dealt with, deleted or left, and reaches total when all are.
using EmptyProgress = std::function<void(std::size_t done, std::size_t total)>;

// Asked before each entry; true stops the emptying there.
using EmptyStop = std::function<bool()>;

// Seconds a half item is taken to be on its way. Trashing programs write the
// info file first and move the item in a moment later, so a younger info file
// without its item may belong to an item being trashed right now; a files/
// entry without an info file whose change time (a rename into files/ sets it)
// is younger may be one that just arrived.
constexpr std::int64_t kLeftoverInfoAge = 60;

// Deletes what `listing` found, entry by entry, in inode order (which keeps
// the file system's metadata writes close together): an item's file (folders
// recursively, links removed and never followed, the user's own read-only
// folders opened up first) and at once its .trashinfo, so that a kill at any
// moment leaves at most one item incomplete. The directorysizes cache goes
// first, as it may name the folders about to go, then what a killed emptying
// left in expunged/.
// A folder is first moved from files/ to the trash's expunged/ folder, where
// no program restores from, and only then deleted inside: a restore (a rename
// of files/NAME) that comes first gets the whole folder and the emptying
// leaves it; one that comes later finds no files/NAME and fails. A folder
// that cannot be wholly deleted goes back to files/ under its name.
// Only what was listed is deleted. An item goes only while both its file and
// its info file are the listed ones (TrashDirListing::Entry); when either has
// gone or changed (restored, restored and trashed again, replaced), both halves
// stay. A files/ entry listed without an info file goes only when it is still
// the listed one, still has no info file, and its change time is older than
// kLeftoverInfoAge. An info file listed without its item goes only as a
// leftover: when it is still the listed one, older than kLeftoverInfoAge, and
// its item has not arrived since. Anything left so is no failure. The
// listing's unusable trashes come first among the failures. An item whose file
// cannot be (wholly) deleted keeps its info file, so nothing leaves the list
// unseen.
// A trash whose volume went away (unmounted: its folder is no longer where
// it was listed) or fails (input/output errors, read-only) is left there with
// one failure naming the volume and the entries left (items_left).
// When `stop` says so, the entry being deleted is finished and nothing else
// is touched.
// Uses no global state: safe to run on a worker thread.
std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress = {},
                                       const EmptyStop& stop = {});

// Deletes `path` for good (folders recursively, never following links), for
// an item that cannot go to a trash when the user has agreed to lose it.
// Returns what could not be deleted; empty on success.
std::vector<DeleteFailure> delete_permanently(const std::string& path);

}  // namespace trash
