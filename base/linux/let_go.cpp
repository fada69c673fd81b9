/*
 * Lists the open descriptors in /proc/self/fd, then puts /dev/null in the place of each one above
 * 2.
 */
#include "base/let_go.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace base {

void let_go_of_open_files()
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Without a replacement nothing is touched.
    if (null < 0)
        return;
    // The numbers first: the listing's own descriptor goes with it.
    std::vector<int> open_files;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            // Skips "." and "..", which are no numbers, and the two descriptors this function
            // closes itself.
            if (end != entry->d_name && *end == '\0' && fd > 2 && fd != null && fd != ::dirfd(dir))
                open_files.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
    }
    for (const int fd : open_files)
        ::dup3(null, fd, O_CLOEXEC);
    ::close(null);
}

}  // namespace base
