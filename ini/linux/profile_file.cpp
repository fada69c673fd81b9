#include "ini/profile_file.h"

#include "base/linux/posix_io.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {
namespace {
namespace fs = std::filesystem;

[[noreturn]] void throw_errno(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// Reads all of `path`; returns the errno of the failure, 0 on success.
// Only a regular file (or a link to one) is read: anything else (a FIFO
// would block, a device like /dev/zero never ends, a folder) gives EINVAL.
// A file larger than kMaxProfileBytes gives EFBIG.
int read_all(const std::string& path, std::string& text)
{
    posix::UniqueFd fd;
    struct stat st {};
    if (const int error = posix::open_regular_file(path, O_RDONLY, fd, st))
        return error;
    if (st.st_size > static_cast<off_t>(kMaxProfileBytes))
        return EFBIG;
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    return posix::read_all(fd.get(), text, kMaxProfileBytes);
}

// The file the replace really goes to: the target of a symbolic link.
fs::path resolve_target(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path target = fs::weakly_canonical(path, ec);
        if (!ec)
            return target;
    }
    return path;
}

}  // namespace

std::string_view new_file_line_ending()
{
    return "\n";
}

std::optional<std::string> read_profile_file(const std::string& path)
{
    std::string text;
    if (read_all(path, text) != 0)
        return std::nullopt;
    return text;
}

std::string read_profile_file_for_update(const std::string& path)
{
    std::string text;
    const int error = read_all(path, text);
    if (error == ENOENT)
        return {};
    if (error != 0)
        throw_errno(error, "cannot read " + path);
    return text;
}

void replace_profile_file(const std::string& path, std::string_view text)
{
    const fs::path target = resolve_target(fs::path(path));
    const fs::path folder = target.parent_path();

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw_errno(errno, "cannot inspect " + target.string());
    if (exists) {
        // The rename would replace a protected file even where writing to it
        // is refused (and root ignores permission bits), so ask first.
        if (!S_ISREG(old.st_mode))
            throw_errno(EISDIR, target.string() + " is not a regular file");
        if ((old.st_mode & 0222) == 0)
            throw_errno(EACCES, target.string() + " is read-only");
        if (::access(target.c_str(), W_OK) != 0)
            throw_errno(errno, target.string() + " is not writable");
    } else if (!folder.empty()) {
        if (const int error = posix::make_dirs(folder.string(), 0700))
            throw_errno(error, "cannot create " + folder.string());
    }
    int error = posix::replace_file_atomically(target.string(), text, exists ? &old : nullptr);
    if (exists && (error == EACCES || error == EPERM)) {
        // The folder takes no new file (or no rename over this one), but the
        // file itself may be written: rewrite it in place, as the
        // private-profile functions always do.
        error = posix::rewrite_in_place(target.string(), text);
    }
    if (error != 0)
        throw_errno(error, "cannot replace " + target.string());
}

}  // namespace ini
