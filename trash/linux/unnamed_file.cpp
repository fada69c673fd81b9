#include "trash/linux/unnamed_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace trash {

int UnnamedFile::write(std::string_view text)
{
    // Linking a file made without a name goes through /proc.
    static const bool can_link_unnamed = ::access("/proc/self/fd", F_OK) == 0;
    fd_.reset(can_link_unnamed ? ::openat(dir_fd_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600) : -1);
    if (!fd_) {
        if (can_link_unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
        if (const int error = open_temporary())
            return error;
    }
    return posix::write_all(fd_.get(), text);
}

int UnnamedFile::link_as(const std::string& name)
{
    if (!temporary_name_.empty()) {
        if (::linkat(dir_fd_, temporary_name_.c_str(), dir_fd_, name.c_str(), 0) != 0)
            return errno;
        drop_temporary_name();
        return 0;
    }
    // Linking the descriptor itself is the shorter way. Older kernels
    // allow it only to a privileged process and say ENOENT to others, which
    // then link the descriptor's name in /proc from there on.
    static std::atomic<bool> link_descriptor {true};
    if (link_descriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd_.get(), "", dir_fd_, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    if (::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd_.get())).c_str(), dir_fd_, name.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        return errno;
    link_descriptor.store(false, std::memory_order_relaxed);
    return 0;
}

int UnnamedFile::open_temporary()
{
    static std::atomic<unsigned> counter {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_name_ = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_.reset(::openat(dir_fd_, temporary_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (fd_)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    temporary_name_.clear();
    return error;
}

void UnnamedFile::drop_temporary_name()
{
    if (!temporary_name_.empty())
        ::unlinkat(dir_fd_, temporary_name_.c_str(), 0);
    temporary_name_.clear();
}

}  // namespace trash
