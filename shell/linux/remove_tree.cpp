#include "shell/linux/remove_tree.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace shell::detail {
namespace {

// Gives a folder of the user's own u+rwx; false when it is not ours or the
// change fails (then the caller's error stands).
bool open_up(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & S_IRWXU) == S_IRWXU)
        return false;  // permissions are not what stops us
    return ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) == 0;
}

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

void fail(std::vector<DeleteFailure>& failures, std::string path, int error)
{
    failures.push_back({std::move(path), error_text(error)});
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

// Reads the rest of the folder `dir` (open on `fd`) but "." and "..", in inode
// order: deleting in that order keeps the file system's metadata writes close
// together, which matters for large folders.
void read_children(DIR* dir, int fd, std::vector<Child>& children)
{
    children.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const char* child = entry->d_name;
        if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, child, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        children.push_back({child, entry->d_ino, type});
    }
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.ino < b.ino; });
}

bool remove_folder(int parent_fd, const char* name, const std::string& shown_path, bool& parent_opened_up,
                   std::vector<DeleteFailure>& failures)
{
    int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && permission_error(errno) && open_up_at(parent_fd, name))
        fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return true;
        if (error == ENOTDIR || error == ELOOP) {  // replaced by a file or a link meanwhile
            if (const int e = unlink_in(parent_fd, name, 0, parent_opened_up)) {
                fail(failures, shown_path, e);
                return false;
            }
            return true;
        }
        fail(failures, shown_path, error);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        fail(failures, shown_path, errno);
        ::close(fd);
        return false;
    }

    bool opened_up = false;
    bool all_gone = true;
    std::vector<Child> children;
    // A second pass catches entries that appeared while the folder was read.
    for (int pass = 0; pass < 2; ++pass) {
        all_gone = true;
        if (pass > 0)
            ::rewinddir(dir);
        read_children(dir, fd, children);
        for (const auto& c : children) {
            const char* child = c.name.c_str();
            if (c.type == DT_DIR) {
                all_gone &= remove_folder(fd, child, shown_path + "/" + c.name, opened_up, failures);
            } else if (const int e = unlink_in(fd, child, 0, opened_up)) {
                if (e == EISDIR)  // became a folder meanwhile
                    all_gone &= remove_folder(fd, child, shown_path + "/" + c.name, opened_up, failures);
                else {
                    fail(failures, shown_path + "/" + c.name, e);
                    all_gone = false;
                }
            }
        }
        if (!all_gone)
            break;  // the failures are reported; the folder cannot go
        const int e = unlink_in(parent_fd, name, AT_REMOVEDIR, parent_opened_up);
        if (e == 0) {
            ::closedir(dir);
            return true;
        }
        if (e != ENOTEMPTY || pass == 1) {
            fail(failures, shown_path, e);
            all_gone = false;
            break;
        }
    }
    ::closedir(dir);
    return all_gone;
}

}  // namespace

std::string error_text(int error) { return std::generic_category().message(error); }

bool remove_entry(int dir_fd, const char* name, unsigned char type, const std::string& shown_path,
                  std::vector<DeleteFailure>& failures)
{
    bool opened_up = false;
    if (type == DT_DIR)
        return remove_folder(dir_fd, name, shown_path, opened_up, failures);
    const int e = unlink_in(dir_fd, name, 0, opened_up);
    if (e == 0)
        return true;
    if (e == EISDIR)  // the type was unknown or stale
        return remove_folder(dir_fd, name, shown_path, opened_up, failures);
    fail(failures, shown_path, e);
    return false;
}

}  // namespace shell::detail
