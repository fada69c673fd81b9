#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// The file-system helpers every Linux part shares: an owned descriptor and
// the loops and checks POSIX leaves to the caller. Failures come back as an
// errno value (0: success), never as exceptions.
namespace posix {

// Closes its descriptor when it goes.
class UniqueFd final {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);
    // Closes now and reports what close() says (a delayed write error): 0 or errno.
    int close();

private:
    int fd_;
};

// Opens `path` with `flags` (O_CLOEXEC, O_NOCTTY and O_NONBLOCK added: a FIFO
// must not wait for its other end) when it is a regular file, or a link to
// one unless `flags` holds O_NOFOLLOW, and fills `st`; anything else (a FIFO,
// a device that never ends, a folder) gives EINVAL. 0 or errno.
int open_regular_file(const std::string& path, int flags, UniqueFd& fd, struct ::stat& st);

// `name` in `folder`, with one "/" between them.
std::string join(std::string_view folder, std::string_view name);

// True when `path` lies below `folder` (both absolute, without trailing "/";
// a folder is not inside itself).
bool path_inside(std::string_view path, std::string_view folder);

// Opens the folder `name` in `at` (AT_FDCWD or a folder's descriptor) for
// reading; a link is followed only when `follow` is set. -1 with errno.
int open_folder(int at, const char* name, bool follow = false);

// Writes all of `text`, going on after interruptions and short writes.
int write_all(int fd, std::string_view text);

// Reads to the end of the file into `text`; EFBIG once it would pass `max_bytes`.
int read_all(int fd, std::string& text, std::size_t max_bytes);

// mkdir -p: makes every missing folder of `path` with `mode`; an existing
// folder is fine, anything else in the way gives ENOTDIR.
int make_dirs(const std::string& path, mode_t mode);

// The absolute path with every link and "." / ".." resolved (realpath);
// nothing when that fails, with errno set.
std::optional<std::string> real_path(const std::string& path);

// Replaces the file at `path` (not a link: the caller resolves it) by one
// holding `text`, so that a reader sees the old file or the new
// one, never half of one: a temporary file in the same folder is written,
// flushed to disk and renamed over it, and the folder is flushed. `old`
// describes the file replaced: the new one gets its permission bits and,
// where the system allows it, its owner and group; without it (a new file)
// the mode is 0666 less the umask. On failure the old file is as it was and
// no temporary file is left. 0 or errno.
// Temporary files left by a copy that was killed in the middle of a replace
// are removed first (see remove_stale_temporaries).
int replace_file_atomically(const std::string& path, std::string_view text, const struct ::stat* old = nullptr);

// Removes the temporary files that replace_file_atomically(`path`, ...) of a
// process that ended in the middle of it (killed before its rename) left
// beside `path`: only names of its own pattern (".NAME.tmp-PID-N" for the
// file NAME), and only when their writer is gone: no process PID runs, or the
// one that does started after the temporary file was last written (its number
// was given again). Best effort: what cannot be removed stays.
void remove_stale_temporaries(const std::string& path);

// Rewrites the existing regular file at `path` (not a link: the caller
// resolves it) in place, as the private-profile functions do where no new
// file may be made beside it: the new text is written over the old from the
// start, the file is cut to its length and flushed to disk. The file keeps
// its inode, owner and permission bits. Not atomic: a crash in the middle
// leaves a mixed file, so the close deadline (base/close_deadline.h) waits
// for it. 0 or errno.
int rewrite_in_place(const std::string& path, std::string_view text);

}  // namespace posix
