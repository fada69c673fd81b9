#include "trash/linux/remove_tree.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace trash::detail {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders kept open on the way down a tree; the ones above them are closed
// and opened again through ".." on the way back, so a tree of any depth
// needs no more descriptors than this.
constexpr std::size_t kOpenLevels = 16;

}  // namespace

bool open_up(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & S_IRWXU) == S_IRWXU)
        return false;  // permissions are not what stops us
    return ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) == 0;
}

namespace {

bool open_up_at(int dir_fd, const char* name)
{
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & S_IRWXU) == S_IRWXU)
        return false;
    return ::fchmodat(dir_fd, name, (st.st_mode & 07777) | S_IRWXU, 0) == 0;
}

bool permission_error(int error) { return error == EACCES || error == EPERM; }

// Opens `name` in `dir_fd` with `flags`; when permissions stand in the way,
// once more after `open_up_folders` gave the user's own folders u+rwx.
template <typename OpenUp>
int open_opening_up(int dir_fd, const char* name, int flags, OpenUp open_up_folders)
{
    int fd = ::openat(dir_fd, name, flags);
    if (fd < 0 && permission_error(errno)) {
        const int error = errno;
        if (!open_up_folders())
            return errno = error, -1;
        fd = ::openat(dir_fd, name, flags);
    }
    return fd;
}

// Unlinks `name` in `dir_fd`, opening the folder up once when it is ours and
// permissions are in the way.
int unlink_in(int dir_fd, const char* name, int flags, bool& opened_up)
{
    if (::unlinkat(dir_fd, name, flags) == 0 || errno == ENOENT)
        return 0;
    int error = errno;
    if (permission_error(error) && !opened_up) {
        opened_up = true;
        if (open_up(dir_fd)) {
            if (::unlinkat(dir_fd, name, flags) == 0 || errno == ENOENT)
                return 0;
            error = errno;
        }
    }
    return error;
}

struct Child {
    std::string name;
    ino_t ino;
    unsigned char type;
};

// Reads the folder open on `fd` from its start, but "." and "..", in inode
// order: deleting in that order keeps the file system's metadata writes close
// together, which matters for large folders. Returns 0 or the error.
int read_children(int fd, std::vector<Child>& children)
{
    children.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return errno;
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* child = entry->d_name;
            if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0')))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, child, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            children.push_back({child, static_cast<ino_t>(entry->d_ino), type});
        }
    }
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.ino < b.ino; });
    return 0;
}

// Where a folder lies: its device and inode, and the mount it was reached
// through where the system tells (a bind mount keeps the device).
struct Place {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t mount_id = 0;
    bool has_mount_id = false;
};

std::optional<Place> place_of(int fd)
{
    struct statx stx {};
    const bool cwd = fd == AT_FDCWD;
    if (::statx(fd, cwd ? "." : "", cwd ? 0 : AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &stx) != 0)
        return std::nullopt;
    Place place;
    place.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    place.ino = static_cast<ino_t>(stx.stx_ino);
    place.has_mount_id = (stx.stx_mask & STATX_MNT_ID) != 0;
    place.mount_id = stx.stx_mnt_id;
    return place;
}

// Deletes one folder tree, level by level without recursion.
class TreeRemoval final {
public:
    explicit TreeRemoval(std::vector<DeleteFailure>& failures) : failures_(failures) {}
    ~TreeRemoval()
    {
        for (const auto& level : levels_)
            if (level.fd >= 0)
                ::close(level.fd);
    }
    TreeRemoval(const TreeRemoval&) = delete;
    TreeRemoval& operator=(const TreeRemoval&) = delete;

    // Removes the folder `name` of `parent_fd` with all it holds -- when
    // `listed` is given, only while it is that folder.
    Removal remove(int parent_fd, const char* name, const std::string& shown_path, bool& parent_opened_up,
                   const ListedIdentity* listed = nullptr)
    {
        shown_path_ = shown_path;
        listed_ = listed;
        top_gone_ = false;
        top_missing_ = false;
        not_listed_ = false;
        const std::optional<Place> boundary = place_of(parent_fd);
        if (!boundary) {
            fail(shown_path, errno);
            return Removal::Failed;
        }
        boundary_ = *boundary;
        if (enter(parent_fd, name, parent_opened_up, nullptr)) {
            while (!levels_.empty()) {
                Level& level = levels_.back();
                if (level.next < level.children.size())
                    remove_child(level.children[level.next++]);  // may add a level below
                else
                    finish_level(parent_fd, parent_opened_up);
            }
        }
        return not_listed_ ? Removal::NotListed : top_missing_ ? Removal::Missing
             : top_gone_                                     ? Removal::Gone
                                                             : Removal::Failed;
    }

private:
    // A folder being emptied, one per level from the top of the tree down.
    struct Level {
        std::string name;              // its name in the level above
        int fd = -1;                   // closed while far above the current level
        dev_t dev = 0;
        ino_t ino = 0;                 // to know it again when reached through ".."
        std::vector<Child> children;   // in inode order
        std::size_t next = 0;          // the next child to remove
        bool opened_up = false;        // its permissions were opened up once
        bool all_gone = true;
        bool read_again = false;
    };

    // The shown path of the folder at `depth` (0: the top), or of its entry `child`.
    std::string path_of(std::size_t depth, const std::string* child = nullptr) const
    {
        std::string path = shown_path_;
        for (std::size_t i = 1; i <= depth && i < levels_.size(); ++i)
            path.append("/").append(levels_[i].name);
        if (child)
            path.append("/").append(*child);
        return path;
    }

    void fail(std::string path, int error) { failures_.push_back({std::move(path), error_text(error), error}); }

    // Marks the current level as not emptied (or, above the top, the result).
    void keep_current()
    {
        if (levels_.empty())
            top_gone_ = false;
        else
            levels_.back().all_gone = false;
    }

    // Opens the folder `name` of `dir_fd` and makes it the current level;
    // false when it is not a folder to go into (then it is dealt with here).
    bool enter(int dir_fd, const char* name, bool& dir_opened_up, const std::string* shown_name)
    {
        const auto shown = [&] { return shown_name ? path_of(levels_.size() - 1, shown_name) : shown_path_; };
        // The folder itself or the one holding it may lack permissions.
        const int fd = open_opening_up(dir_fd, name, kFolderFlags, [&] {
            if (open_up_at(dir_fd, name))
                return true;
            if (!open_up(dir_fd))
                return false;
            open_up_at(dir_fd, name);
            return true;
        });
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) {
                if (levels_.empty())
                    top_missing_ = true;
                return false;
            }
            if ((error == ENOTDIR || error == ELOOP) && listed_ && levels_.empty()) {
                not_listed_ = true;  // no longer the listed folder
                return false;
            }
            if (error == ENOTDIR || error == ELOOP) {  // replaced by a file or a link meanwhile
                if (const int e = unlink_in(dir_fd, name, 0, dir_opened_up)) {
                    fail(shown(), e);
                    keep_current();
                } else if (levels_.empty()) {
                    top_gone_ = true;
                }
                return false;
            }
            fail(shown(), error);
            keep_current();
            return false;
        }
        const std::optional<Place> place = place_of(fd);
        if (!place || place->dev != boundary_.dev || (place->has_mount_id && boundary_.has_mount_id &&
                                                      place->mount_id != boundary_.mount_id)) {
            // Another file system (or another mount of this one) lives here:
            // deletion never goes in, as with rm --one-file-system.
            if (place)
                failures_.push_back({shown(), "Another file system is mounted here; it is left as it is"});
            else
                fail(shown(), errno);
            ::close(fd);
            keep_current();
            return false;
        }
        if (listed_ && levels_.empty() && (place->dev != listed_->dev || place->ino != listed_->ino)) {
            ::close(fd);
            not_listed_ = true;
            return false;
        }
        Level level;
        level.name = name;
        level.fd = fd;
        level.dev = place->dev;
        level.ino = place->ino;
        levels_.push_back(std::move(level));
        if (levels_.size() > kOpenLevels) {
            Level& far_above = levels_[levels_.size() - 1 - kOpenLevels];
            ::close(far_above.fd);
            far_above.fd = -1;
        }
        read_current();
        return true;
    }

    void read_current()
    {
        Level& level = levels_.back();
        level.next = 0;
        if (const int error = read_children(level.fd, level.children)) {
            fail(path_of(levels_.size() - 1), error);
            level.children.clear();
            level.all_gone = false;
        }
    }

    void remove_child(const Child& child)
    {
        Level& level = levels_.back();
        const char* name = child.name.c_str();
        if (child.type == DT_DIR) {
            enter(level.fd, name, level.opened_up, &child.name);
            return;
        }
        const int e = unlink_in(level.fd, name, 0, level.opened_up);
        if (e == EISDIR) {  // became a folder meanwhile
            enter(level.fd, name, level.opened_up, &child.name);
        } else if (e != 0) {
            fail(path_of(levels_.size() - 1, &child.name), e);
            level.all_gone = false;
        }
    }

    // The current level's entries are done: remove the folder itself, read
    // it again once when entries appeared meanwhile, and go back up.
    void finish_level(int top_parent_fd, bool& top_parent_opened_up)
    {
        Level& level = levels_.back();
        if (!level.all_gone) {
            leave(false);  // the failures are reported; the folder cannot go
            return;
        }
        int parent_fd = top_parent_fd;
        bool* parent_opened_up = &top_parent_opened_up;
        if (levels_.size() > 1) {
            Level& above = levels_[levels_.size() - 2];
            if (above.fd < 0 && !reopen_above())
                return;
            parent_fd = above.fd;
            parent_opened_up = &above.opened_up;
        }
        const int e = unlink_in(parent_fd, level.name.c_str(), AT_REMOVEDIR, *parent_opened_up);
        if (e == 0) {
            leave(true);
            return;
        }
        if (e == ENOTEMPTY && !level.read_again) {
            level.read_again = true;
            read_current();
            return;
        }
        fail(path_of(levels_.size() - 1), e);
        leave(false);
    }

    void leave(bool gone)
    {
        if (levels_.back().fd >= 0)
            ::close(levels_.back().fd);
        levels_.pop_back();
        if (levels_.empty())
            top_gone_ = gone;
        else if (!gone)
            levels_.back().all_gone = false;
    }

    // Opens the level above the current one again through "..", checking it
    // is the same folder; when the tree was moved meanwhile the removal stops.
    bool reopen_above()
    {
        Level& level = levels_.back();
        Level& above = levels_[levels_.size() - 2];
        // Searchable: a folder with folders in it that were gone into.
        const int fd = ::openat(level.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = errno;
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != above.dev || st.st_ino != above.ino)) {
            error = ESTALE;
            ::close(fd);
        } else if (fd >= 0) {
            above.fd = fd;
            return true;
        }
        failures_.push_back({path_of(levels_.size() - 1),
                             error == ESTALE ? "The folder was moved while it was being deleted" : error_text(error),
                             error});
        while (!levels_.empty())
            leave(false);
        return false;
    }

    std::vector<DeleteFailure>& failures_;
    std::vector<Level> levels_;
    std::string shown_path_;
    Place boundary_;  // the file system the tree lies on
    const ListedIdentity* listed_ = nullptr;
    bool top_gone_ = false;
    bool top_missing_ = false;  // the top was not there to remove
    bool not_listed_ = false;
};

}  // namespace

std::string error_text(int error) { return std::generic_category().message(error); }

bool remove_entry(int dir_fd, const char* name, unsigned char type, const std::string& shown_path,
                  std::vector<DeleteFailure>& failures)
{
    bool opened_up = false;
    const auto gone = [](Removal removal) { return removal == Removal::Gone || removal == Removal::Missing; };
    if (type == DT_DIR)
        return gone(TreeRemoval(failures).remove(dir_fd, name, shown_path, opened_up));
    const int e = unlink_in(dir_fd, name, 0, opened_up);
    if (e == 0)
        return true;
    if (e == EISDIR)  // the type was unknown or stale
        return gone(TreeRemoval(failures).remove(dir_fd, name, shown_path, opened_up));
    failures.push_back({shown_path, error_text(e), e});
    return false;
}

Removal remove_checked_entry(int dir_fd, const char* name, const struct stat& checked,
                             const std::string& shown_path, std::vector<DeleteFailure>& failures)
{
    bool opened_up = false;
    if (S_ISDIR(checked.st_mode)) {
        const ListedIdentity listed {checked.st_dev, checked.st_ino};
        return TreeRemoval(failures).remove(dir_fd, name, shown_path, opened_up, &listed);
    }
    if (::unlinkat(dir_fd, name, 0) == 0)
        return Removal::Gone;
    int e = errno;
    if (e == ENOENT)
        return Removal::Missing;
    if (e == EISDIR)  // a folder has the name now
        return Removal::NotListed;
    if (permission_error(e) && open_up(dir_fd)) {
        if (::unlinkat(dir_fd, name, 0) == 0)
            return Removal::Gone;
        e = errno;
        if (e == ENOENT)
            return Removal::Missing;
    }
    failures.push_back({shown_path, error_text(e), e});
    return Removal::Failed;
}

}  // namespace trash::detail
