#pragma once

#include "shell/environment.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// Something that could not be deleted, with the reason.
struct DeleteFailure {
    std::string path;
    std::string message;
};

// What emptying will delete in one trash directory, as found when listing.
struct TrashDirListing {
    struct Entry {
        std::string name;         // name in files/ (and info/ without ".trashinfo")
        unsigned char type = 0;   // d_type of the files/ entry (DT_UNKNOWN when none)
        bool has_file = false;    // a files/ entry exists
        bool has_info = false;    // an info/NAME.trashinfo exists
        // What was listed, so that only that is deleted: an entry that took
        // the name since (an item restored and another trashed under its
        // name) is another device or inode, an info file written anew is
        // another inode, size or time. Deletion goes in inode order.
        std::uint64_t file_dev = 0;
        std::uint64_t file_ino = 0;
        std::uint64_t info_dev = 0;
        std::uint64_t info_ino = 0;
        std::int64_t info_size = 0;
        std::int64_t info_mtime_ns = 0;  // modification time, nanoseconds since 1970
    };
    std::string dir;              // the trash directory ($XDG_DATA_HOME/Trash, ...)
    std::vector<Entry> entries;   // items with an info file first, orphans of files/ last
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
TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs);
// Lists every trash of the user: the home trash (a link there is followed)
// and the trashes of every mounted volume, fixed or not; trashes whose
// files/ or info/ is no real folder go to `unusable` instead.
TrashListing list_user_trash_contents(const TrashEnvironment& env);

// Called as emptying goes with (done, total): total is the listing's
// entry_count(), done rises by one with each call and reaches total when all
// is deleted. It measures the work done in entries' worth, since files go
// before their info files.
using EmptyProgress = std::function<void(std::size_t done, std::size_t total)>;

// Asked before each files/ entry; true stops the emptying there.
using EmptyStop = std::function<bool()>;

// Seconds an info file without its item is taken to be on its way: trashing
// programs write the info file first and move the item in a moment later.
constexpr std::int64_t kLeftoverInfoAge = 60;

// Deletes what `listing` found: in each trash directory first the files/
// entries, items and orphans alike (folders recursively, links removed and
// never followed, the user's own read-only folders opened up first), then the
// .trashinfo of each item whose file went -- kept when its file could not be
// deleted, so nothing leaves the list unseen -- and the directorysizes cache.
// An info file that had no item is a leftover only when it is older than
// kLeftoverInfoAge (and its item has not arrived since): a younger one may
// belong to an item that another program is trashing right now, so it stays,
// and that is no failure.
// Entries go in inode order, which keeps the file system's metadata writes
// close together. Items trashed after the listing are left alone, also those
// that took the name of a listed one: only a files/ entry of the listed device
// and inode, and an info file of the listed device, inode, size and time, is
// deleted; anything else stays, which is no failure. The listing's unusable
// trashes come first among the failures.
// When `stop` says so, the entry being deleted is finished, the info files
// of the items deleted so far go (and the directorysizes cache), and nothing
// else is touched: every item keeps both its file and its info or loses both.
// Uses no global state: safe to run on a worker thread.
std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress = {},
                                       const EmptyStop& stop = {});

// Deletes `path` for good (folders recursively, never following links), for
// an item that cannot go to a trash when the user has agreed to lose it.
// Returns what could not be deleted; empty on success.
std::vector<DeleteFailure> delete_permanently(const std::string& path);

}  // namespace shell
