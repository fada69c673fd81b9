/*
 * Clears the list of recently used files by renaming an empty document over it instead of
 * truncating it in place. The new text is written to a temporary file beside the list and flushed
 * first, so a reader finds either the old list or the whole new one. A missing list counts as
 * cleared.
 */
#include "shell/recent_documents.h"

#include "shell/linux/remove_tree.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

ClearRecentResult failure(int error, const std::string& what)
{
    return {false, error, what + ": " + detail::error_text(error)};
}

}  // namespace

std::string recent_documents_path(const TrashEnvironment& env)
{
    const std::string data_home = env.xdg_data_home.empty() ? env.home + "/.local/share" : env.xdg_data_home;
    return data_home + "/recently-used.xbel";
}

ClearRecentResult clear_recent_documents(const std::string& xbel_path)
{
    std::string path = xbel_path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ClearRecentResult {} : failure(errno, path);
    if (S_ISLNK(st.st_mode)) {
        // Replace the list the link points to, keeping the link.
        char* target = ::realpath(path.c_str(), nullptr);
        if (!target)
            return errno == ENOENT ? ClearRecentResult {} : failure(errno, path);
        path = target;
        std::free(target);
        if (::lstat(path.c_str(), &st) != 0)
            return failure(errno, path);
    }
    if (!S_ISREG(st.st_mode))
        return failure(EINVAL, path);

    // Rename cannot cross file systems, so the temporary file shares the list's folder: "/a/b"
    // gives "/a/".
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::string temp = folder + ".recently-used.xbel.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno, temp);
    std::string_view text = kEmptyRecentDocuments;
    int error = 0;
    while (!text.empty() && !error) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // After a short write, the next round sends the rest.
        if (n >= 0)
            text.remove_prefix(static_cast<std::size_t>(n));
        else if (errno != EINTR)
            error = errno;
    }
    // mkostemp creates the file with mode 0600, so the old list's permission bits are copied over.
    if (!error && ::fchmod(fd, st.st_mode & 07777) != 0)
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // Closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return failure(error, path);
    }
    // Record the rename itself.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, as the list is already replaced.
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

}  // namespace shell
