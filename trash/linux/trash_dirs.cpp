#include "trash/linux/trash_dirs.h"

#include "base/linux/posix_io.h"
#include "trash/linux/trash_layout.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace trash {

namespace {

std::string join(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool is_own_directory(const struct stat& st, uid_t uid)
{
    return S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// `path` when it is a directory of `uid` and no link; made 0700 first when
// missing and `create` is set.
std::optional<std::string> own_directory(const std::string& path, uid_t uid, bool create)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (is_own_directory(st, uid))
            return path;
        errno = EPERM;  // taken by a link, a file or someone else's folder
        return std::nullopt;
    }
    if (errno != ENOENT || !create)
        return std::nullopt;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // Check what is there now: someone else may have made it between the calls.
    if (::lstat(path.c_str(), &st) != 0 || !is_own_directory(st, uid)) {
        errno = EPERM;
        return std::nullopt;
    }
    return path;
}

// Collects directories, each once: two paths to one folder (a link, a folder
// reached through two routes) count as one.
class DirectorySet final {
public:
    void add(const std::string& dir)
    {
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0) {
            if (!identities_.insert({st.st_dev, st.st_ino}).second)
                return;
        } else if (!missing_.insert(dir).second) {
            return;
        }
        dirs_.push_back(dir);
    }
    void add(const std::optional<std::string>& dir)
    {
        if (dir)
            add(*dir);
    }
    std::vector<std::string> take() { return std::move(dirs_); }

private:
    std::set<std::pair<dev_t, ino_t>> identities_;
    std::set<std::string> missing_;
    std::vector<std::string> dirs_;
};

std::vector<std::string> trash_dirs(const TrashEnvironment& env, const std::vector<Volume>& volumes, bool fixed_only,
                                    std::vector<UnusableTrash>* unusable)
{
    DirectorySet dirs;
    dirs.add(home_trash_in_use(env));
    for (const Volume& volume : volumes) {
        if (fixed_only && !volume.fixed)
            continue;
        dirs.add(admin_trash_dir(volume.top_dir, env.uid, false));
        dirs.add(user_trash_dir(volume.top_dir, env.uid, false));
    }
    std::vector<std::string> usable = dirs.take();
    std::erase_if(usable, [&](const std::string& dir) {
        std::optional<UnusableTrash> problem = trash_layout_problem(dir);
        if (problem && unusable)
            unusable->push_back(std::move(*problem));
        return problem.has_value();
    });
    return usable;
}

}  // namespace

std::string home_trash_dir(const TrashEnvironment& env)
{
    std::string data_home = env.xdg_data_home.empty() ? join(env.home, ".local/share") : env.xdg_data_home;
    while (data_home.size() > 1 && data_home.back() == '/')
        data_home.pop_back();
    return join(data_home, "Trash");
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
    for (const char* sub : {"files", "info"}) {
        const std::string path = join(dir, sub);
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return UnusableTrash{path, S_ISLNK(st.st_mode) ? "A link, not a folder; this trash is left alone"
                                                           : "Not a folder; this trash is left alone"};
    }
    return std::nullopt;
}

std::optional<std::string> checked_admin_trash(const std::string& user_dir, uid_t uid, bool create_user_dir)
{
    const std::string shared = user_dir.substr(0, user_dir.find_last_of('/'));
    struct stat st;
    // A link or a folder without the sticky bit could let others swap the
    // user's trash: such a .Trash is not used at all.
    if (::lstat(shared.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX)) {
        errno = EPERM;
        return std::nullopt;
    }
    return own_directory(user_dir, uid, create_user_dir);
}

std::optional<std::string> checked_user_trash(const std::string& dir, uid_t uid, bool create)
{
    return own_directory(dir, uid, create);
}

std::optional<std::string> admin_trash_dir(const std::string& top_dir, uid_t uid, bool create_user_dir)
{
    return checked_admin_trash(trash_layout::admin_user_trash(top_dir, uid), uid, create_user_dir);
}

std::optional<std::string> user_trash_dir(const std::string& top_dir, uid_t uid, bool create)
{
    return checked_user_trash(trash_layout::user_trash(top_dir, uid), uid, create);
}

std::vector<std::string> trash_dirs_to_count(const TrashEnvironment& env, const std::vector<Volume>& volumes,
                                             std::vector<UnusableTrash>* unusable)
{
    return trash_dirs(env, volumes, true, unusable);
}

std::vector<std::string> all_user_trash_dirs(const TrashEnvironment& env, const std::vector<Volume>& volumes,
                                             std::vector<UnusableTrash>* unusable)
{
    return trash_dirs(env, volumes, false, unusable);
}

}  // namespace trash
