#pragma once

#include "shell/environment.h"
#include "shell/linux/volumes.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace shell {

// $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
std::string home_trash_dir(const TrashEnvironment& env);

// $topdir/.Trash/$uid, only when $topdir/.Trash is a real directory (not a
// symbolic link) with the sticky bit, and the $uid folder is a directory (not
// a link) owned by `uid`. A missing $uid folder is created (0700) when
// `create_user_dir` is set, otherwise the result is empty.
std::optional<std::string> admin_trash_dir(const std::string& top_dir, uid_t uid, bool create_user_dir);

// $topdir/.Trash-$uid when it is a directory (not a link) owned by `uid`;
// created (0700) when missing and `create` is set.
std::optional<std::string> user_trash_dir(const std::string& top_dir, uid_t uid, bool create);

// The trashes whose items the gadget counts: the home trash always (whatever
// volume holds it), then the existing .Trash/$uid and .Trash-$uid of each
// fixed volume in the volumes' order. Each directory once.
std::vector<std::string> trash_dirs_to_count(const TrashEnvironment& env, const std::vector<Volume>& volumes);

// Every trash of the user, for emptying: the home trash and the existing
// volume trashes of every mounted volume, fixed or not. Each directory once.
std::vector<std::string> all_user_trash_dirs(const TrashEnvironment& env, const std::vector<Volume>& volumes);

}  // namespace shell
