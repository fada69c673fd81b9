#include "ini/profile_file.h"

#include <atomic>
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

// Closes a descriptor when it goes out of scope.
class Fd final {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error close() gives (a delayed write error).
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Reads all of `path`; returns the errno of the failure, 0 on success.
// Only a regular file (or a link to one) is read: anything else (a FIFO
// would block, a device like /dev/zero never ends, a folder) gives EINVAL.
// A file larger than kMaxProfileBytes gives EFBIG.
int read_all(const std::string& path, std::string& text)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (st.st_size > static_cast<off_t>(kMaxProfileBytes))
        return EFBIG;
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > kMaxProfileBytes)
            return EFBIG;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

int write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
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

mode_t current_umask()
{
    // The program has one thread; the umask is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void create_missing_folders(const fs::path& folder)
{
    if (folder.empty())
        return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return;
    create_missing_folders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw_errno(errno, "cannot create " + folder.string());
}

// Opens a new temporary file beside `target` with a name no other file has.
int open_temporary(const fs::path& target, std::string& temp_path)
{
    static std::atomic<unsigned> counter{0};
    const std::string base = (target.parent_path() / ("." + target.filename().string() + ".tmp-")).string()
        + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = base + std::to_string(counter++);
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void sync_folder(const fs::path& folder)
{
    // Makes the rename itself durable; a folder that cannot be opened or
    // synced does not undo the replace that already happened.
    const Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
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
    } else {
        create_missing_folders(folder);
    }

    std::string temp_path;
    Fd fd(open_temporary(target, temp_path));
    if (fd.get() < 0)
        throw_errno(errno, "cannot create a file in " + folder.string());

    int error = 0;
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Best effort: only root may give the file away.
        [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    if (::fchmod(fd.get(), mode) != 0)
        error = errno;
    if (error == 0)
        error = write_all(fd.get(), text);
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    const int close_error = fd.close();
    if (error == 0)
        error = close_error;
    if (error == 0 && ::rename(temp_path.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp_path.c_str());
        throw_errno(error, "cannot replace " + target.string());
    }
    sync_folder(folder);
}

}  // namespace ini
