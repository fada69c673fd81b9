#include "trash/linux/mount_table_watch.h"

#include "trash/linux/read_from_start.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace trash {

MountTableWatch::MountTableWatch(std::string path) : path_(std::move(path)) {}

MountTableWatch::~MountTableWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::vector<MountEntry>> MountTableWatch::take(std::string text)
{
    if (have_text_ && text == text_)
        return std::nullopt;
    have_text_ = true;
    text_ = std::move(text);
    return parse_mountinfo(text_);
}

std::optional<std::vector<MountEntry>> MountTableWatch::changed()
{
    if (fd_ >= 0) {
        pollfd watched{fd_, POLLPRI, 0};
        if (!std::exchange(signalled_, false) && ::poll(&watched, 1, 0) == 0)
            return std::nullopt;
        std::string text;
        if (read_from_start(fd_, text))
            return take(std::move(text));
        // Unreadable now: open it again next time.
        ::close(fd_);
        fd_ = -1;
        return take({});
    }
    // First call, a table that could not be read before, or a plain file,
    // which is read afresh each time (it may also have been replaced).
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return take({});
    struct statfs fs;
    const bool signals_changes = ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    std::string text;
    const bool read = read_from_start(fd, text);
    if (signals_changes && read)
        fd_ = fd;
    else
        ::close(fd);
    return take(read ? std::move(text) : std::string());
}

}  // namespace trash
