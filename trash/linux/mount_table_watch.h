#pragma once

#include "trash/linux/mount_table.h"

#include <optional>
#include <string>
#include <vector>

namespace trash {

// Tells when the mount table has changed. /proc/self/mountinfo signals every
// mount and unmount to poll() as POLLPRI (with POLLERR), so an unchanged table
// costs one poll() and is not read. Any other file (a table a test writes)
// cannot signal and is read again and compared each time.
class MountTableWatch final {
public:
    explicit MountTableWatch(std::string path);
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    // The entries when the table is new or has changed since the last call,
    // empty when it is the same. The first call always reads it.
    std::optional<std::vector<MountEntry>> changed();

    // The descriptor that polls POLLPRI when the table changes, or -1 when
    // the table cannot signal (then only changed() can tell). A poll takes
    // the signal: whoever polls it and sees it calls signalled().
    int change_signal() const { return fd_; }
    void signalled() { signalled_ = true; }

private:
    std::optional<std::vector<MountEntry>> take(std::string text);

    std::string path_;
    int fd_ = -1;  // kept open only for a table that signals changes
    bool signalled_ = false;
    bool have_text_ = false;
    std::string text_;
};

}  // namespace trash
