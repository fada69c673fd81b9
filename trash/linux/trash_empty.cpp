#include "trash/linux/trash_empty.h"

#include "base/linux/posix_io.h"
#include "trash/linux/remove_tree.h"
#include "trash/linux/trash_empty_hooks.h"
#include "trash/linux/mount_table.h"
#include "trash/linux/trash_places.h"
#include "trash/linux/volumes.h"
#include "trash/linux/trash_layout.h"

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

namespace trash {
namespace {

using trash_layout::kInfoSuffix;

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

using Fd = posix::UniqueFd;

using posix::open_folder;

// The names inside a trash directory, for the calls relative to its descriptor.
const std::string kFiles(trash_layout::kFilesDir);
const std::string kInfo(trash_layout::kInfoDir);
const std::string kDirectorySizes(trash_layout::kDirectorySizes);
const std::string kFilesPart = "/" + kFiles + "/";  // between a trash and an item's name
const std::string kInfoPart = "/" + kInfo + "/";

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

TrashDirListing list_one(const std::string& trash_dir, const TrashEmptyHooks& hooks)
{
    TrashDirListing listing;
    listing.dir = trash_dir;
    const Fd trash(open_folder(AT_FDCWD, trash_dir.c_str()));
    if (!trash)
        return listing;

    // files/ first, info/ second (see list_trash_contents): a files/ entry
    // whose info file is not found by the later read is none on its way in.
    std::unordered_map<std::string, std::size_t> by_name;  // name -> index in entries
    struct stat st {};
    {
        const Fd files(open_folder(trash.get(), kFiles.c_str()));
        for_each_name(files.get(), [&](const char* name) {
            if (::fstatat(files.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;  // gone meanwhile
            TrashDirListing::Entry entry;
            entry.name = name;
            entry.has_file = true;
            entry.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            entry.file_dev = st.st_dev;
            entry.file_ino = st.st_ino;
            by_name.emplace(entry.name, listing.entries.size());
            listing.entries.push_back(std::move(entry));
        });
    }
    if (hooks.between_reads)
        hooks.between_reads(trash_dir);
    const Fd info(open_folder(trash.get(), kInfo.c_str()));
    std::string item_name;
    for_each_name(info.get(), [&](const char* name) {
        const std::string_view n(name);
        if (n.size() <= kInfoSuffix.size() || !n.ends_with(kInfoSuffix))
            return;  // not an item's info file: not ours to delete
        if (::fstatat(info.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;  // gone meanwhile
        item_name.assign(n.substr(0, n.size() - kInfoSuffix.size()));
        const auto found = by_name.find(item_name);
        TrashDirListing::Entry& entry = found != by_name.end() ? listing.entries[found->second] : listing.entries.emplace_back();
        entry.name = item_name;
        entry.has_info = true;
        entry.info_dev = st.st_dev;
        entry.info_ino = st.st_ino;
        entry.info_size = st.st_size;
        entry.info_mtime_ns = nanoseconds(st.st_mtim);
        entry.info_ctime_ns = nanoseconds(st.st_ctim);
    });
    listing.has_directorysizes = ::fstatat(trash.get(), kDirectorySizes.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return listing;
}

// Reports (done, total) to EmptyProgress, one entry at a time.
class ProgressReport final {
public:
    ProgressReport(const TrashListing& listing, const EmptyProgress& progress)
        : progress_(progress), total_(listing.entry_count())
    {
    }

    void advance(std::size_t entries = 1)
    {
        for (; entries > 0 && done_ < total_; --entries)
            if (progress_)
                progress_(++done_, total_);
            else
                ++done_;
    }

private:
    const EmptyProgress& progress_;
    std::size_t total_;
    std::size_t done_ = 0;
};

// Indexes of the entries ordered by the inode of their first half (the file,
// or the info file of one without a file): deleting in that order keeps the
// metadata writes close together, and an item's info file was mostly written
// just before its file was moved in, so the info files follow in near order.
std::vector<std::size_t> in_inode_order(const std::vector<TrashDirListing::Entry>& entries)
{
    std::vector<std::pair<std::uint64_t, std::size_t>> keyed;
    keyed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keyed.emplace_back(entries[i].has_file ? entries[i].file_ino : entries[i].info_ino, i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& [ino, i] : keyed)
        order.push_back(i);
    return order;
}

// True when `seconds` (a file's time) lies kLeftoverInfoAge or more from
// `now`; a time far ahead of ours (a clock that was wrong) is as good as old.
bool is_old(std::int64_t seconds, std::int64_t now)
{
    const std::int64_t age = now - seconds;
    return age >= kLeftoverInfoAge || age <= -kLeftoverInfoAge;
}

bool is_listed_info(const struct stat& st, const TrashDirListing::Entry& entry)
{
    return static_cast<std::uint64_t>(st.st_dev) == entry.info_dev && static_cast<std::uint64_t>(st.st_ino) == entry.info_ino &&
           st.st_size == entry.info_size && nanoseconds(st.st_mtim) == entry.info_mtime_ns &&
           nanoseconds(st.st_ctim) == entry.info_ctime_ns;
}

bool is_listed_file(const struct stat& st, const TrashDirListing::Entry& entry)
{
    return static_cast<std::uint64_t>(st.st_dev) == entry.file_dev && static_cast<std::uint64_t>(st.st_ino) == entry.file_ino;
}

// The open files/ and info/ folders of one trash, or why they did not open.
struct TrashFolders {
    Fd files;
    int files_error = 0;
    Fd info;
    int info_error = 0;
};

// Deals with one listed entry: deletes it when it is still what was listed,
// the file first and its info file at once after it.
class EntryRemoval final {
public:
    EntryRemoval(const TrashDirListing& listing, const TrashFolders& folders, const TrashEmptyHooks& hooks,
                 std::vector<DeleteFailure>& failures)
        : listing_(listing), folders_(folders), hooks_(hooks), failures_(failures)
    {
    }

    void remove(const TrashDirListing::Entry& entry)
    {
        info_name_.assign(entry.name).append(kInfoSuffix);
        if (!entry.has_file) {
            remove_leftover_info(entry);
            return;
        }
        // The file half: still the listed one?
        struct stat file {};
        if (!stat_in(folders_.files.get(), folders_.files_error, kFilesPart, entry.name, file))
            return;  // gone (restored, or deleted by another program): its info file is not ours
        if (!is_listed_file(file, entry))
            return;  // another item has the name now
        // The info half: for an item, still the listed one; for a file
        // listed without one, still none, and the file no newcomer.
        struct stat info {};
        if (entry.has_info) {
            if (!stat_in(folders_.info.get(), folders_.info_error, kInfoPart, info_name_, info) ||
                !is_listed_info(info, entry))
                return;  // being restored, or restored and trashed again: another item
        } else {
            if (!is_old(file.st_ctim.tv_sec, now()))
                return;  // it may have just been moved in
            if (!folders_.info || ::fstatat(folders_.info.get(), info_name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
                errno != ENOENT)
                return;  // it has an info file now (or none can be told): an item
        }
        shown_.assign(listing_.dir).append(kFilesPart).append(entry.name);
        const auto removal = detail::remove_checked_entry(folders_.files.get(), entry.name.c_str(), file, shown_, failures_);
        if (removal == detail::Removal::Gone && entry.has_info)
            unlink_info();
    }

private:
    // Taken at each look, not once: a time far ahead of it counts as old.
    std::int64_t now() const
    {
        return hooks_.clock ? hooks_.clock() : static_cast<std::int64_t>(std::time(nullptr));
    }

    // An info file listed without its item goes when it is still the listed
    // one, old enough not to be one on its way, and its item has not arrived.
    void remove_leftover_info(const TrashDirListing::Entry& entry)
    {
        struct stat st {};
        if (!folders_.info || ::fstatat(folders_.info.get(), info_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !is_listed_info(st, entry) || !is_old(st.st_mtim.tv_sec, now()))
            return;
        if (!folders_.files || ::fstatat(folders_.files.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT)
            return;
        unlink_info();
    }

    void unlink_info()
    {
        if (::unlinkat(folders_.info.get(), info_name_.c_str(), 0) != 0 && errno != ENOENT)
            failures_.push_back({listing_.dir + kInfoPart + info_name_, detail::error_text(errno)});
    }

    // Stats `name` in `dir_fd` (not following links); false when it is not
    // there, reporting any reason but its absence.
    bool stat_in(int dir_fd, int open_error, const std::string& folder, const std::string& name, struct stat& st)
    {
        const int error = dir_fd < 0 ? open_error : ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (error == 0)
            return true;
        if (error != ENOENT)
            failures_.push_back({listing_.dir + folder + name, detail::error_text(error)});
        return false;
    }

    const TrashDirListing& listing_;
    const TrashFolders& folders_;
    const TrashEmptyHooks& hooks_;
    std::vector<DeleteFailure>& failures_;
    std::string info_name_;
    std::string shown_;
};

// Returns false when `stop` ended the emptying in this directory.
bool empty_one(const TrashDirListing& listing, ProgressReport& progress, const EmptyStop& stop,
               const TrashEmptyHooks& hooks, std::vector<DeleteFailure>& failures)
{
    const Fd trash(open_folder(AT_FDCWD, listing.dir.c_str()));
    if (!trash) {
        if (errno != ENOENT && !listing.entries.empty())
            failures.push_back({listing.dir, detail::error_text(errno)});
        progress.advance(listing.entries.size());
        return true;
    }
    TrashFolders folders;
    folders.files.reset(open_folder(trash.get(), kFiles.c_str()));
    folders.files_error = folders.files ? 0 : errno;
    folders.info.reset(open_folder(trash.get(), kInfo.c_str()));
    folders.info_error = folders.info ? 0 : errno;
    // The cache of folder sizes goes first and in any case: it may name the
    // folders about to go, and a kill must not leave it naming them.
    if (listing.has_directorysizes && ::unlinkat(trash.get(), kDirectorySizes.c_str(), 0) != 0 && errno != ENOENT)
        failures.push_back({trash_layout::join(listing.dir, kDirectorySizes), detail::error_text(errno)});

    EntryRemoval removal(listing, folders, hooks, failures);
    for (const std::size_t i : in_inode_order(listing.entries)) {
        if (stop && stop())
            return false;
        removal.remove(listing.entries[i]);
        progress.advance();
    }
    return true;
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
    return list_trash_contents(trash_dirs, TrashEmptyHooks {});
}

TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs, const TrashEmptyHooks& hooks)
{
    TrashListing listing;
    for (const auto& dir : trash_dirs)
        listing.dirs.push_back(list_one(dir, hooks));
    return listing;
}

TrashListing list_user_trash_contents(const TrashEnvironment& env)
{
    const auto volumes = list_volumes(read_mount_table(env.mountinfo_path));
    std::vector<UnusableTrash> unusable;
    TrashListing listing =
        list_trash_contents(existing_trash_dirs(trash_places(env, volumes), env, &TrashPlace::emptied, &unusable));
    for (auto& trash : unusable)
        listing.unusable.push_back({std::move(trash.path), std::move(trash.reason)});
    return listing;
}

std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress,
                                       const EmptyStop& stop)
{
    return empty_trash(listing, progress, stop, TrashEmptyHooks {});
}

std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress,
                                       const EmptyStop& stop, const TrashEmptyHooks& hooks)
{
    std::vector<DeleteFailure> failures = listing.unusable;
    ProgressReport report(listing, progress);
    for (const auto& dir : listing.dirs)
        if (!empty_one(dir, report, stop, hooks, failures))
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

}  // namespace trash
