// The walk opens each folder of the resolved path through the one before it,
// without following links, so that what is checked is what is used: a
// folder swapped for a link after the path was resolved is refused, not
// followed.
#include "desktop/linux/private_folder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

std::optional<PrivateFolder> open_private_folder(const std::string& path, bool ours, std::string& problem)
{
    const std::optional<std::string> resolved = posix::real_path(path);
    if (!resolved) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    const uid_t user = ::getuid();
    posix::UniqueFd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked = "/";
    // Index in the resolved path where the next name starts. For "/run/user" it goes 1, 5, 10; 10
    // is past the length of 9, so the folder then open is the last. For "/" the first pass is
    // already the last.
    std::size_t at = 1;
    for (;;) {
        struct stat st {};
        // Also catches a failed openat from the previous pass; `walked` already names the folder
        // that would not open.
        if (!fd || ::fstat(fd.get(), &st) != 0) {
            problem = walked + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISDIR(st.st_mode)) {
            problem = walked + " is not a folder";
            return std::nullopt;
        }
        const bool last = at >= resolved->size();
        const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (last) {
            if (st.st_uid != user) {
                problem = "owned by user " + std::to_string(st.st_uid);
                return std::nullopt;
            }
            // The walk's O_PATH descriptor cannot be used for fchmod, so the folder is opened
            // again by its path. O_NOFOLLOW guards only the final name, so matching inode and
            // device numbers show that this is still the folder just checked.
            posix::UniqueFd folder(::open(walked.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat again {};
            if (!folder || ::fstat(folder.get(), &again) != 0 || again.st_ino != st.st_ino || again.st_dev != st.st_dev) {
                problem = "changed while it was checked";
                return std::nullopt;
            }
            // The sticky bit is no excuse here, unlike on the way. A folder with mode 0775 becomes
            // 0700 when `ours` is set and is refused otherwise.
            if (others_write && (!ours || ::fchmod(folder.get(), 0700) != 0)) {
                problem = "open to other users";
                return std::nullopt;
            }
            return PrivateFolder{std::move(folder), *resolved};
        }
        if (st.st_uid != user && st.st_uid != 0) {
            problem = walked + " is owned by user " + std::to_string(st.st_uid);
            return std::nullopt;
        }
        // A parent with mode 1777 passes, one with 0777 does not.
        if (others_write && (st.st_mode & S_ISVTX) == 0) {
            problem = walked + " is open to other users";
            return std::nullopt;
        }
        std::size_t end = resolved->find('/', at);
        if (end == std::string::npos)
            end = resolved->size();
        const std::string name = resolved->substr(at, end - at);
        fd = posix::UniqueFd(::openat(fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked = resolved->substr(0, end);
        at = end + 1;
    }
}

}  // namespace desktop
