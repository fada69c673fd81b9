/*
 * Keeps to one running copy by taking an exclusive flock on a file in the runtime folder, or in a
 * per-user temporary folder when none is given. The constructor tries once without waiting and
 * keeps the descriptor on success; closing it in the destructor gives the lock up.
 */
#include "shell/instance_lock.h"

#include "shell/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

// Without $XDG_RUNTIME_DIR: a folder of our own in the temporary folder,
// checked to be ours and private so another user cannot hold our lock.
std::string private_temp_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    dir += "/trashlet-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return dir;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const std::string& runtime_dir)
{
    const std::string dir = runtime_dir.empty() ? private_temp_dir() : runtime_dir;
    if (dir.empty()) {
        log_warning("no folder for the single-instance lock; running without it");
        return;
    }
    const std::string path = dir + "/" + name;
    // O_CLOEXEC keeps programs started from this one from inheriting the descriptor, which would
    // hold the lock after this process ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log_warning("cannot open the single-instance lock " + path + ": " + std::strerror(errno) + "; running without it");
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        handle_ = fd;
    } else {
        // Only EWOULDBLOCK means that someone else holds the lock; it is tested before close,
        // which may change errno.
        another_copy_runs_ = (errno == EWOULDBLOCK);
        ::close(fd);
    }
}

InstanceLock::~InstanceLock()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

}  // namespace shell
