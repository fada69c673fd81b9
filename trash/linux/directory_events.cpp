/*
 * Turns raw inotify reads into events: read_some() fills buffer_ with whole events, and parse()
 * decodes the one at a given offset and returns its size, by which drain() steps to the next.
 * Names are views into buffer_, valid only until the next read.
 */
#include "trash/linux/directory_events.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace trash {

namespace {

// Without IN_MASK_ADD, watching a folder again would replace its mask and could drop an earlier
// IN_ATTRIB.
constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;

}  // namespace

DirectoryEvents::DirectoryEvents() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryEvents::~DirectoryEvents()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int DirectoryEvents::watch(const std::string& path, bool attributes)
{
    if (fd_ < 0) {
        errno = ENOSYS;
        return -1;
    }
    return ::inotify_add_watch(fd_, path.c_str(), kWatched | (attributes ? IN_ATTRIB : 0));
}

void DirectoryEvents::unwatch(int watch)
{
    if (fd_ >= 0)
        ::inotify_rm_watch(fd_, watch);
}

long DirectoryEvents::read_some()
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got >= 0)
            return got;
        if (errno == EAGAIN)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

long DirectoryEvents::parse(long at, DirectoryEvent& event) const
{
    inotify_event header;
    std::memcpy(&header, buffer_ + at, sizeof header);
    event.watch = header.wd;
    event.mask = header.mask;
    const char* name = buffer_ + at + sizeof header;
    // header.len counts the padding NULs: "ab" with len 16 gives a 2-character name but a step of
    // 16 + 16 = 32 bytes.
    event.name = header.len ? std::string_view(name, ::strnlen(name, header.len)) : std::string_view();
    return static_cast<long>(sizeof header + header.len);
}

}  // namespace trash
