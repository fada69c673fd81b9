#include "trash/linux/trash_dirs.h"

#include "base/linux/posix_io.h"
#include "trash/linux/trash_layout.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace trash {

namespace {

bool is_own_directory(const struct stat& st, uid_t uid)
{
    return S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// `path` when it is a directory of `uid` and no link; made 0700 first when
// missing and `create` is set.
CheckedTrash own_directory(const std::string& path, uid_t uid, bool create)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (is_own_directory(st, uid))
            return {path};
        return {{}, EPERM};  // taken by a link, a file or someone else's folder
    }
    if (errno != ENOENT || !create)
        return {{}, errno};
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, errno};
    // Check what is there now: someone else may have made it between the calls.
    if (::lstat(path.c_str(), &st) != 0 || !is_own_directory(st, uid))
        return {{}, EPERM};
    return {path};
}

}  // namespace

std::string home_trash_dir(const TrashEnvironment& env)
{
    std::string data_home =
        env.xdg_data_home.empty() ? trash_layout::join(env.home, trash_layout::kDefaultDataHome) : env.xdg_data_home;
    while (data_home.size() > 1 && data_home.back() == '/')
        data_home.pop_back();
    return trash_layout::join(data_home, trash_layout::kHomeTrashName);
}

std::string home_trash_in_use(const TrashEnvironment& env)
{
    std::string dir = home_trash_dir(env);
    struct stat st;
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> resolved = posix::real_path(dir))
            dir = std::move(*resolved);
    }
    return dir;
}

std::optional<UnusableTrash> trash_layout_problem(const std::string& dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return UnusableTrash{dir, "Not a folder; this trash is left alone"};
    for (const std::string& path : {trash_layout::files_dir(dir), trash_layout::info_dir(dir)}) {
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return UnusableTrash{path, S_ISLNK(st.st_mode) ? "A link, not a folder; this trash is left alone"
                                                           : "Not a folder; this trash is left alone"};
    }
    return std::nullopt;
}

CheckedTrash checked_admin_trash(const std::string& user_dir, uid_t uid, bool create_user_dir)
{
    const std::string shared = user_dir.substr(0, user_dir.find_last_of('/'));
    struct stat st;
    // A link or a folder without the sticky bit could let others swap the
    // user's trash: such a .Trash is not used at all.
    if (::lstat(shared.c_str(), &st) != 0)
        return {{}, errno};
    if (!S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
        return {{}, EPERM};
    return own_directory(user_dir, uid, create_user_dir);
}

CheckedTrash checked_user_trash(const std::string& dir, uid_t uid, bool create)
{
    return own_directory(dir, uid, create);
}

}  // namespace trash
