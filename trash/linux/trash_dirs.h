#pragma once

#include "trash/linux/environment.h"

#include <optional>
#include <string>
#include <sys/types.h>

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

// A volume's trash directory that passed its checks, or why it did not.
struct CheckedTrash {
    std::string dir;  // the directory; empty when it did not pass
    // Why not: ENOENT when it is missing (and was not to be made) or there is
    // no $topdir/.Trash, EPERM when a folder fails the checks (a link, a file
    // or another user's folder in its place, a .Trash without the sticky
    // bit), else the error of making it.
    int error = 0;

    explicit operator bool() const { return !dir.empty(); }
};

// The trash at `user_dir`, which trash_layout names $topdir/.Trash/$uid:
// only when its parent $topdir/.Trash is a real directory (not a symbolic
// link) with the sticky bit, and `user_dir` is a directory (not a link)
// owned by `uid`. A missing `user_dir` is made (0700) when `create_user_dir`
// is set.
CheckedTrash checked_admin_trash(const std::string& user_dir, uid_t uid, bool create_user_dir);

// The trash at `dir`, which trash_layout names $topdir/.Trash-$uid, when it
// is a directory (not a link) owned by `uid`; made (0700) when missing and
// `create` is set.
CheckedTrash checked_user_trash(const std::string& dir, uid_t uid, bool create);

}  // namespace trash
