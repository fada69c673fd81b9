#include "shell/linux/posix_io.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell::posix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close()
{
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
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

int read_all(int fd, std::string& text, std::size_t max_bytes)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > max_bytes)
            return EFBIG;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

int make_dirs(const std::string& path, mode_t mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int error = make_dirs(path.substr(0, slash), mode))
            return error;
    }
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST ? 0 : errno;
}

std::optional<std::string> real_path(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string text(resolved);
    std::free(resolved);
    return text;
}

namespace {

// Opens a new temporary file beside `path` with a name no other file has.
UniqueFd open_temporary(const std::string& path, std::string& temp_path, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string base = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = base + std::to_string(counter++);
        UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

void sync_folder_of(const std::string& path)
{
    // Makes the rename itself durable; a folder that cannot be opened or
    // synced does not undo the replace that already happened.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

}  // namespace

int replace_file_atomically(const std::string& path, std::string_view text, const struct ::stat* old)
{
    // A new file is made 0666 and the umask applies (the umask is the
    // process's, and jobs run on other threads: it is never changed here);
    // a replacing one stays private until it has the old file's bits.
    std::string temp_path;
    UniqueFd fd = open_temporary(path, temp_path, old ? 0600 : 0666);
    if (!fd)
        return errno;
    int error = 0;
    if (old) {
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            // Best effort: only root may give the file away.
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old->st_uid, old->st_gid);
        }
        error = ::fchmod(fd.get(), old->st_mode & 07777) == 0 ? 0 : errno;
    }
    if (error == 0)
        error = write_all(fd.get(), text);
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    const int close_error = fd.close();
    if (error == 0)
        error = close_error;
    if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp_path.c_str());
        return error;
    }
    sync_folder_of(path);
    return 0;
}

}  // namespace shell::posix
