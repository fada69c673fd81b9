/*
 * Finds the user's recent-files list and empties it, following a link to the real file first and
 * reporting failures as an errno with a message.
 */
#include "desktop/linux/recent_documents.h"

#include "base/linux/posix_io.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <sys/stat.h>

namespace desktop {
namespace {

ClearRecentResult failure(int error, const std::string& what)
{
    return {false, error, what + ": " + std::generic_category().message(error)};
}

}  // namespace

std::string recent_documents_path(const trash::TrashEnvironment& env)
{
    const std::string data_home = env.xdg_data_home.empty() ? env.home + "/.local/share" : env.xdg_data_home;
    return data_home + "/recently-used.xbel";
}

ClearRecentResult clear_recent_documents(const std::string& xbel_path)
{
    std::string path = xbel_path;
    struct stat st {};
    // lstat, so that a link is seen as itself and not silently replaced by a plain file.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ClearRecentResult {} : failure(errno, path);
    if (S_ISLNK(st.st_mode)) {
        // Replace the list the link points to, keeping the link.
        const std::optional<std::string> target = posix::real_path(path);
        // A link whose target is missing counts as nothing to clear.
        if (!target)
            return errno == ENOENT ? ClearRecentResult {} : failure(errno, path);
        path = *target;
        // Refreshes `st`, which must describe the target from here on, since its mode goes to the
        // new file.
        if (::lstat(path.c_str(), &st) != 0)
            return failure(errno, path);
    }
    if (!S_ISREG(st.st_mode))
        return failure(EINVAL, path);
    if (const int error = posix::replace_file_atomically(path, kEmptyRecentDocuments, &st))
        return failure(error, path);
    return {};
}

}  // namespace desktop
