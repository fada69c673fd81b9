#include "shell/trash_empty.h"

#include "shell/linux/posix_io.h"
#include "shell/linux/remove_tree.h"
#include "shell/linux/mount_table.h"
#include "shell/linux/trash_dirs.h"
#include "shell/linux/volumes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace shell {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

using Fd = posix::UniqueFd;

int open_folder(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Calls `visit(name)` for every entry of the open folder but "." and "..".
template <typename Visit>
void for_each_name(int dir_fd, Visit visit)
{
    const int fd = dir_fd < 0 ? -1 : ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        visit(n);
    }
    ::closedir(dir);
}

TrashDirListing list_one(const std::string& trash_dir)
{
    TrashDirListing listing;
    listing.dir = trash_dir;
    const Fd trash(open_folder(AT_FDCWD, trash_dir.c_str()));
    if (!trash)
        return listing;

    // name -> index in entries, for the items that have an info file
    std::unordered_map<std::string, std::size_t> by_name;
    const Fd info(open_folder(trash.get(), "info"));
    struct stat st {};
    for_each_name(info.get(), [&](const char* name) {
        const std::string_view n(name);
        if (n.size() <= kInfoSuffix.size() || !n.ends_with(kInfoSuffix))
            return;  // not an item's info file: not ours to delete
        if (::fstatat(info.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;  // gone meanwhile
        TrashDirListing::Entry entry;
        entry.name = n.substr(0, n.size() - kInfoSuffix.size());
        entry.has_info = true;
        entry.info_dev = st.st_dev;
        entry.info_ino = st.st_ino;
        entry.info_size = st.st_size;
        entry.info_mtime_ns = nanoseconds(st.st_mtim);
        by_name.emplace(entry.name, listing.entries.size());
        listing.entries.push_back(std::move(entry));
    });
    std::vector<TrashDirListing::Entry> orphans;
    const Fd files(open_folder(trash.get(), "files"));
    for_each_name(files.get(), [&](const char* name) {
        if (::fstatat(files.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;  // gone meanwhile
        const auto found = by_name.find(name);
        TrashDirListing::Entry& entry = found != by_name.end() ? listing.entries[found->second] : orphans.emplace_back();
        entry.name = name;
        entry.has_file = true;
        entry.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        entry.file_dev = st.st_dev;
        entry.file_ino = st.st_ino;
    });
    listing.entries.insert(listing.entries.end(), std::make_move_iterator(orphans.begin()),
                           std::make_move_iterator(orphans.end()));
    listing.has_directorysizes = ::fstatat(trash.get(), "directorysizes", &st, AT_SYMLINK_NOFOLLOW) == 0;
    return listing;
}

// Turns units of work (a files/ entry or an info file each) into the
// (done, total) calls of EmptyProgress: one call per entry's worth.
class ProgressReport final {
public:
    ProgressReport(const TrashListing& listing, const EmptyProgress& progress)
        : progress_(progress), total_(listing.entry_count())
    {
        for (const auto& dir : listing.dirs)
            units_ += units_of(dir);
    }

    static std::size_t units_of(const TrashDirListing& dir)
    {
        std::size_t n = 0;
        for (const auto& entry : dir.entries)
            n += (entry.has_file ? 1 : 0) + (entry.has_info ? 1 : 0);
        return n;
    }

    void advance(std::size_t units)
    {
        units_done_ += units;
        if (!progress_)
            return;
        const std::size_t reached = units_done_ >= units_ ? total_ : total_ * units_done_ / units_;
        while (reported_ < reached)
            progress_(++reported_, total_);
    }

private:
    const EmptyProgress& progress_;
    std::size_t total_;
    std::size_t units_ = 0;
    std::size_t units_done_ = 0;
    std::size_t reported_ = 0;
};

// Indexes of the entries that pass `keep`, ordered by the inode `ino` gives.
template <typename Keep, typename Ino>
std::vector<std::size_t> in_inode_order(const std::vector<TrashDirListing::Entry>& entries, Keep keep, Ino ino)
{
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (keep(i))
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ino(entries[a]) < ino(entries[b]); });
    return order;
}

// True when the info file of `entry` is still the one listed and may go with
// its item: an info file listed without its item goes only as a leftover, when
// it is old enough not to be one on its way (a time far ahead of ours is as
// good as old) and its item has not arrived since.
bool info_may_go(int info_fd, int files_fd, const TrashDirListing::Entry& entry, const std::string& info_name,
                 std::int64_t now)
{
    struct stat st {};
    if (::fstatat(info_fd, info_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        static_cast<std::uint64_t>(st.st_dev) != entry.info_dev || static_cast<std::uint64_t>(st.st_ino) != entry.info_ino ||
        st.st_size != entry.info_size || nanoseconds(st.st_mtim) != entry.info_mtime_ns)
        return false;
    if (entry.has_file)
        return true;
    const std::int64_t age = now - st.st_mtim.tv_sec;
    if (age < kLeftoverInfoAge && age > -kLeftoverInfoAge)
        return false;
    return files_fd >= 0 && ::fstatat(files_fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Returns false when `stop` ended the emptying in this directory.
bool empty_one(const TrashDirListing& listing, ProgressReport& progress, const EmptyStop& stop,
               std::vector<DeleteFailure>& failures)
{
    const Fd trash(open_folder(AT_FDCWD, listing.dir.c_str()));
    if (!trash) {
        if (errno != ENOENT && !listing.entries.empty())
            failures.push_back({listing.dir, detail::error_text(errno)});
        progress.advance(ProgressReport::units_of(listing));
        return true;
    }
    const auto& entries = listing.entries;
    // Which items' files are gone (or never were): only their info files go.
    std::vector<bool> file_gone(entries.size(), true);
    bool stopped = false;

    {
        const Fd files(open_folder(trash.get(), "files"));
        const int files_error = errno;
        std::string files_path = listing.dir + "/files/";
        const std::size_t prefix = files_path.size();
        const auto order = in_inode_order(
            entries, [&](std::size_t i) { return entries[i].has_file; }, [](const auto& e) { return e.file_ino; });
        for (const std::size_t i : order) {
            const auto& entry = entries[i];
            if (!stopped && stop && stop())
                stopped = true;
            if (stopped) {
                file_gone[i] = false;
                continue;
            }
            files_path.resize(prefix);
            files_path += entry.name;
            if (files) {
                const detail::ListedIdentity listed {static_cast<dev_t>(entry.file_dev), static_cast<ino_t>(entry.file_ino)};
                file_gone[i] = detail::remove_listed_entry(files.get(), entry.name.c_str(), listed, files_path, failures) ==
                               detail::Removal::Gone;
            } else {
                failures.push_back({files_path, detail::error_text(files_error)});
                file_gone[i] = false;
            }
            progress.advance(1);
        }
    }

    // The info file goes only with its item, so a trashed item that is still
    // there stays listed.
    const Fd info(open_folder(trash.get(), "info"));
    const Fd files(open_folder(trash.get(), "files"));
    const std::int64_t now = std::time(nullptr);
    std::string info_name;
    const auto order = in_inode_order(
        entries, [&](std::size_t i) { return entries[i].has_info; }, [](const auto& e) { return e.info_ino; });
    for (const std::size_t i : order) {
        const auto& entry = entries[i];
        // Once stopped, only the items whose file this run deleted lose their info.
        info_name.assign(entry.name).append(kInfoSuffix);
        if (file_gone[i] && info && (entry.has_file || !stopped) &&
            info_may_go(info.get(), files.get(), entry, info_name, now)) {
            if (::unlinkat(info.get(), info_name.c_str(), 0) != 0 && errno != ENOENT)
                failures.push_back({listing.dir + "/info/" + info_name, detail::error_text(errno)});
        }
        progress.advance(1);
    }
    // The cache of folder sizes goes in any case: it may name deleted folders.
    if (listing.has_directorysizes && ::unlinkat(trash.get(), "directorysizes", 0) != 0 && errno != ENOENT)
        failures.push_back({listing.dir + "/directorysizes", detail::error_text(errno)});
    return !stopped;
}

}  // namespace

std::size_t TrashListing::item_count() const
{
    std::size_t n = 0;
    for (const auto& dir : dirs)
        for (const auto& entry : dir.entries)
            n += entry.has_info ? 1 : 0;
    return n;
}

std::size_t TrashListing::entry_count() const
{
    std::size_t n = 0;
    for (const auto& dir : dirs)
        n += dir.entries.size();
    return n;
}

TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs)
{
    TrashListing listing;
    for (const auto& dir : trash_dirs)
        listing.dirs.push_back(list_one(dir));
    return listing;
}

TrashListing list_user_trash_contents(const TrashEnvironment& env)
{
    const auto volumes = list_volumes(read_mount_table(env.mountinfo_path), env.sysfs_root);
    std::vector<UnusableTrash> unusable;
    TrashListing listing = list_trash_contents(all_user_trash_dirs(env, volumes, &unusable));
    for (auto& trash : unusable)
        listing.unusable.push_back({std::move(trash.path), std::move(trash.reason)});
    return listing;
}

std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress,
                                       const EmptyStop& stop)
{
    std::vector<DeleteFailure> failures = listing.unusable;
    ProgressReport report(listing, progress);
    for (const auto& dir : listing.dirs)
        if (!empty_one(dir, report, stop, failures))
            break;
    return failures;
}

std::vector<DeleteFailure> delete_permanently(const std::string& path)
{
    std::vector<DeleteFailure> failures;
    // A trailing "/" would make the system follow a link to a folder.
    std::string item = path;
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    if (item.empty() || item == "/" || item == "." || item == ".." || item.ends_with("/.") || item.ends_with("/..")) {
        failures.push_back({path, detail::error_text(EINVAL)});
        return failures;
    }
    // From the folder that holds it: deletion stays on that folder's file
    // system, so an item that is a mount point is not gone into either.
    const auto slash = item.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : item.substr(0, slash);
    const Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd) {
        failures.push_back({path, detail::error_text(errno)});
        return failures;
    }
    detail::remove_entry(parent_fd.get(), item.c_str() + (slash == std::string::npos ? 0 : slash + 1), DT_UNKNOWN,
                         item, failures);
    return failures;
}

}  // namespace shell
