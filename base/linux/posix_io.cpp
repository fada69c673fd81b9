#include "base/linux/posix_io.h"

#include "base/close_deadline.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace posix {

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

std::string join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool path_inside(std::string_view path, std::string_view folder)
{
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

int open_folder(int at, const char* name, bool follow)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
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

// The folder of `path` ("" or ending in "/") and the start of the names of
// its temporary files (".NAME.tmp-"), which a process id and a number follow.
struct TemporaryNames {
    std::string folder;
    std::string prefix;
};

TemporaryNames temporary_names(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return {folder, "." + name + ".tmp-"};
}

// Opens a new temporary file beside `path` with a name no other file has.
UniqueFd open_temporary(const std::string& path, std::string& temp_path, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    const TemporaryNames names = temporary_names(path);
    const std::string base = names.folder + names.prefix + std::to_string(::getpid()) + "-";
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

// The process id in a temporary file's name ("PID-N" after the prefix);
// nothing when the rest of the name is not of that form.
std::optional<pid_t> writer_of(std::string_view rest)
{
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size())
        return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash || pid <= 0)
        return std::nullopt;
    for (const char c : rest.substr(dash + 1))
        if (c < '0' || c > '9')
            return std::nullopt;
    return static_cast<pid_t>(pid);
}

// When process `pid` started, in seconds since the epoch (from its start in
// clock ticks after boot and the boot time); nothing when it cannot be told.
std::optional<double> start_time_of(pid_t pid)
{
    std::string stat;
    {
        const UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd || read_all(fd.get(), stat, 4096) != 0)
            return std::nullopt;
    }
    // The name in parentheses may hold blanks and parentheses: the fields
    // are counted from the last ")". The start time is field 22; the state,
    // field 3, is the first after it.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::size_t at = close + 1;
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = stat.find(' ', at + 1);
    if (at == std::string::npos)
        return std::nullopt;
    unsigned long long ticks = 0;
    if (std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), ticks).ec != std::errc())
        return std::nullopt;

    std::string proc_stat;
    {
        const UniqueFd fd(::open("/proc/stat", O_RDONLY | O_CLOEXEC));
        if (!fd || read_all(fd.get(), proc_stat, 1 << 20) != 0)
            return std::nullopt;
    }
    const std::size_t btime = proc_stat.find("\nbtime ");
    if (btime == std::string::npos)
        return std::nullopt;
    const char* number = proc_stat.data() + btime + 7;
    long long boot = 0;
    if (std::from_chars(number, proc_stat.data() + proc_stat.size(), boot).ec != std::errc())
        return std::nullopt;
    const long per_second = ::sysconf(_SC_CLK_TCK);
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(per_second > 0 ? per_second : 100);
}

// Whether the process that wrote a temporary file last changed at
// `written` (seconds since the epoch) may still be at work on it.
bool writer_may_run(pid_t pid, double written)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // A process of that number runs (EPERM: another user's). It is the
    // writer only if it already ran when the file was written; the boot
    // time is whole seconds, so a start up to two seconds after the write
    // still counts as the writer.
    const std::optional<double> started = start_time_of(pid);
    return !started || *started <= written + 2.0;
}

}  // namespace

void remove_stale_temporaries(const std::string& path)
{
    const TemporaryNames names = temporary_names(path);
    DIR* const folder = ::opendir(names.folder.empty() ? "." : names.folder.c_str());
    if (!folder)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= names.prefix.size() || name.substr(0, names.prefix.size()) != names.prefix)
            continue;
        const std::optional<pid_t> writer = writer_of(name.substr(names.prefix.size()));
        if (!writer)
            continue;
        // Only a regular file of this user's (a link or a folder of that
        // name is nobody's temporary file).
        struct stat st {};
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const double written = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
        if (!writer_may_run(*writer, written))
            stale.emplace_back(name);
    }
    for (const std::string& name : stale)
        ::unlinkat(::dirfd(folder), name.c_str(), 0);
    ::closedir(folder);
}

int open_regular_file(const std::string& path, int flags, UniqueFd& fd, struct ::stat& st)
{
    fd.reset(::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return errno;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

int rewrite_in_place(const std::string& path, std::string_view text)
{
    UniqueFd fd;
    struct stat st {};
    if (const int error = open_regular_file(path, O_WRONLY | O_NOFOLLOW, fd, st))
        return error;
    // From the first byte written to the flush, the file is neither the old
    // one nor the new: a close request's deadline does not end the process
    // in between.
    const base::CloseDeadlineHold hold;
    // Written over the old text first and cut after, so that the file is
    // never shorter than the text it is getting.
    int error = write_all(fd.get(), text);
    if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    return error;
}

int replace_file_atomically(const std::string& path, std::string_view text, const struct ::stat* old)
{
    // A new file is made 0666 and the umask applies (the umask is the
    // process's, and jobs run on other threads: it is never changed here);
    // a replacing one stays private until it has the old file's bits.
    remove_stale_temporaries(path);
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

}  // namespace posix
