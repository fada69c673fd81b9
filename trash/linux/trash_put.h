#pragma once

#include "trash/linux/environment.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trash {

struct Volume;  // a mounted file system (trash/linux/volumes.h)

// What happened to one item handed to the trash.
enum class TrashOutcome {
    Trashed,      // moved into a trash, with its .trashinfo
    NoTrashHere,  // its volume has no usable trash: it stays where it was; deleting
                  // it for good is the only other choice, and only with the user's consent
    Failed,       // something went wrong (or the item may not be trashed at all);
                  // it stays where it was
    Skipped,      // not attempted because the caller stopped the batch
};

struct TrashResult {
    TrashOutcome outcome = TrashOutcome::Failed;
    int error = 0;           // errno of the failure, 0 otherwise
    std::string message;     // readable reason when not trashed
    std::string trashed_as;  // the item's path inside files/ when trashed
    std::string info_file;   // its .trashinfo when trashed

    bool trashed() const { return outcome == TrashOutcome::Trashed; }
};

// `path` with every byte but the unreserved characters of RFC 2396
// (letters, digits, "-_.!~*'()") and "/" written as %XX, as Path= holds it.
std::string encode_trash_path(std::string_view path);

// "YYYY-MM-DDThh:mm:ss" in local time, as DeletionDate= holds it.
std::string format_deletion_date(std::time_t when);

// Moves items into the trash of their own volume: the home trash for items on
// the home trash's file system, else $topdir/.Trash/$uid (when $topdir/.Trash
// passes its checks) or $topdir/.Trash-$uid. The .trashinfo is written whole
// without a name and flushed to disk; just before the item is renamed into
// files/ it is linked to its name, which fails on a name that exists as
// O_EXCL does, so no info file is ever overwritten or seen half-written.
// Nothing in files/ is ever overwritten; links are moved as links.
//
// The volumes are read once, so one object serves a whole drop quickly. Not
// for use by two threads at once.
class TrashPutter final {
public:
    // Reads the mount table named by `env`.
    explicit TrashPutter(TrashEnvironment env);
    // With the volumes given (Linux).
    TrashPutter(TrashEnvironment env, std::vector<Volume> volumes);
    ~TrashPutter();
    TrashPutter(const TrashPutter&) = delete;
    TrashPutter& operator=(const TrashPutter&) = delete;

    TrashResult trash(const std::string& path);

    // Called once per item, in order, with its result; return false to stop:
    // the items after it are left alone and reported as Skipped.
    using ItemDone = std::function<bool(std::size_t index, const TrashResult& result)>;

    // Trashes many items in batches: the info files of a batch share one
    // flush to disk, which makes a drop of thousands of files fast; each is
    // named just before its item moves, so a kill at any moment leaves at
    // most one info file without its item.
    std::vector<TrashResult> trash_all(const std::vector<std::string>& paths, const ItemDone& done = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace trash
