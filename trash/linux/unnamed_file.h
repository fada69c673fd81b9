#pragma once

#include "base/linux/posix_io.h"

#include <string>
#include <string_view>

namespace trash {

// A new file in a folder, written in full before it gets its name: made
// without a name (O_TMPFILE) or, where the file system cannot do that, under
// a temporary name no reader looks at. Dropped before it is named, it leaves
// nothing; a crash or a kill then leaves nothing but the temporary name.
class UnnamedFile final {
public:
    explicit UnnamedFile(int dir_fd) : dir_fd_(dir_fd) {}
    ~UnnamedFile() { drop_temporary_name(); }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Creates the file (mode 0600) with `text`; 0 or the errno of the failure.
    int write(std::string_view text);

    // Gives the file `name` in the folder: 0, EEXIST when the name is
    // taken (nothing is replaced), or another errno.
    int link_as(const std::string& name);

    int fd() const { return fd_.get(); }

private:
    int open_temporary();

    void drop_temporary_name();

    int dir_fd_;
    posix::UniqueFd fd_;
    std::string temporary_name_;
};

}  // namespace trash
