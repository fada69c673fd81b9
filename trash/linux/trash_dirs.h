#pragma once

#include "trash/linux/environment.h"
#include "trash/linux/volumes.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trash {

// $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
std::string home_trash_dir(const TrashEnvironment& env);

// The home trash as the counter, the writer, the lister and the emptier use
// it: when home_trash_dir is a symbolic link (users move the trash to another
// disk that way) the folder it leads to, else home_trash_dir itself.
std::string home_trash_in_use(const TrashEnvironment& env);

// A trash directory that is left alone, and why.
struct UnusableTrash {
    std::string path;    // the folder at fault
    std::string reason;
};

// Why the trash directory `dir` must not be used, or nothing when it may:
// its files/ and info/ must each be a real directory (not a link) or missing,
// so that no count, trashing or emptying reaches into a folder elsewhere.
std::optional<UnusableTrash> trash_layout_problem(const std::string& dir);

// $topdir/.Trash/$uid, only when $topdir/.Trash is a real directory (not a
// symbolic link) with the sticky bit, and the $uid folder is a directory (not
// a link) owned by `uid`. A missing $uid folder is created (0700) when
// `create_user_dir` is set, otherwise the result is empty. When there is no
// result, errno says why: ENOENT when there is no $topdir/.Trash, EPERM when
// a folder fails the checks, else the error of making the $uid folder.
std::optional<std::string> admin_trash_dir(const std::string& top_dir, uid_t uid, bool create_user_dir);

// The same checks for the trash at `user_dir`, which trash_layout names
// $topdir/.Trash/$uid: its parent is the shared .Trash.
std::optional<std::string> checked_admin_trash(const std::string& user_dir, uid_t uid, bool create_user_dir);

// $topdir/.Trash-$uid when it is a directory (not a link) owned by `uid`;
// created (0700) when missing and `create` is set. When there is no result,
// errno says why (EPERM: the name is taken by something else).
std::optional<std::string> user_trash_dir(const std::string& top_dir, uid_t uid, bool create);

// The same checks for the trash at `dir`, which trash_layout names
// $topdir/.Trash-$uid.
std::optional<std::string> checked_user_trash(const std::string& dir, uid_t uid, bool create);

// The trashes whose items the gadget counts: the home trash always (whatever
// volume holds it; home_trash_in_use), then the existing .Trash/$uid and
// .Trash-$uid of each fixed volume in the volumes' order. Each directory
// once. A trash with a trash_layout_problem is left out and, when `unusable`
// is given, added there.
std::vector<std::string> trash_dirs_to_count(const TrashEnvironment& env, const std::vector<Volume>& volumes,
                                             std::vector<UnusableTrash>* unusable = nullptr);

// Every trash of the user, for emptying: the home trash and the existing
// volume trashes of every mounted volume, fixed or not. Each directory once;
// unusable ones as in trash_dirs_to_count.
std::vector<std::string> all_user_trash_dirs(const TrashEnvironment& env, const std::vector<Volume>& volumes,
                                             std::vector<UnusableTrash>* unusable = nullptr);

}  // namespace trash
