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
const std::string kExpunged(trash_layout::kExpungedDir);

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

// The top folder of the file system `path` (on device `dev`) lies on: the
// last folder up from it that is still on that device.
std::string volume_top(const std::string& path, std::uint64_t dev)
{
    std::string top = path;
    struct stat st {};
    while (top != "/") {
        const auto slash = top.find_last_of('/');
        if (slash == std::string::npos)
            break;
        const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
        if (::stat(parent.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != dev)
            break;
        top = parent;
    }
    return top;
}

TrashDirListing list_one(const std::string& trash_dir, const TrashEmptyHooks& hooks)
{
    TrashDirListing listing;
    listing.dir = trash_dir;
    const Fd trash(open_folder(AT_FDCWD, trash_dir.c_str()));
    struct stat st {};
    if (!trash || ::fstat(trash.get(), &st) != 0)
        return listing;
    listing.dir_dev = st.st_dev;
    listing.dir_ino = st.st_ino;
    listing.volume = volume_top(trash_dir, listing.dir_dev);

    // files/ first, info/ second (see list_trash_contents): a files/ entry
    // whose info file is not found by the later read is none on its way in.
    std::unordered_map<std::string, std::size_t> by_name;  // name -> index in entries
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
    const Fd expunged(open_folder(trash.get(), kExpunged.c_str()));
    for_each_name(expunged.get(), [&](const char* name) {
        if (::fstatat(expunged.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            listing.unfinished.push_back({name, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    });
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

// The open files/ and info/ folders of one trash, or why they did not open,
// and its expunged/ folder once a folder item needs it.
struct TrashFolders {
    int trash = -1;
    Fd files;
    int files_error = 0;
    Fd info;
    int info_error = 0;
    Fd expunged;
    int expunged_error = 0;

    // The expunged/ folder, made when missing (only the user may enter it);
    // -1 when it cannot be, with the reason in expunged_error.
    int expunged_folder()
    {
        if (!expunged && expunged_error == 0) {
            if (::mkdirat(trash, kExpunged.c_str(), 0700) != 0 && errno != EEXIST)
                expunged_error = errno;
            else if (expunged.reset(open_folder(trash, kExpunged.c_str())); !expunged)
                expunged_error = errno;
        }
        return expunged.get();
    }
};

// renameat2 without replacing; where the file system does not know the
// flag, a look first and a plain rename.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to)
{
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat st {};
    if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

// Deals with one listed entry: deletes it when it is still what was listed,
// the file first and its info file at once after it.
class EntryRemoval final {
public:
    EntryRemoval(const TrashDirListing& listing, TrashFolders& folders, const TrashEmptyHooks& hooks,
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
        if (S_ISDIR(file.st_mode)) {
            remove_folder(entry);
            return;
        }
        const auto removal = detail::remove_checked_entry(folders_.files.get(), entry.name.c_str(), file, shown_, failures_);
        if (removal == detail::Removal::Gone && entry.has_info)
            unlink_info();
    }

private:
    // A folder is deleted inside only once it is out of every restore's
    // reach: moved from files/ to expunged/ under a name of its own, and
    // found there to be still the listed item, both halves. One that cannot
    // be wholly deleted goes back to files/ (its info file stays all along).
    void remove_folder(const TrashDirListing::Entry& entry)
    {
        const int expunged = folders_.expunged_folder();
        if (expunged < 0) {
            fail(shown_, folders_.expunged_error);
            return;
        }
        if (!move_to_expunged(entry, expunged))
            return;
        struct stat moved {};
        struct stat info {};
        const bool listed = ::fstatat(expunged, hidden_.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(moved.st_mode) && is_listed_file(moved, entry) &&
                            (!entry.has_info ||
                             (::fstatat(folders_.info.get(), info_name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                              is_listed_info(info, entry)));
        if (!listed) {
            put_back(entry, expunged);  // another item took the name in the meantime
            return;
        }
        switch (detail::remove_checked_entry(expunged, hidden_.c_str(), moved, shown_, failures_)) {
        case detail::Removal::Gone:
        case detail::Removal::Missing:  // GIO's trash backend finished it
            if (entry.has_info)
                unlink_info();
            break;
        case detail::Removal::Failed:
            put_back(entry, expunged);
            break;
        case detail::Removal::NotListed:
            break;
        }
    }

    // Renames files/NAME into expunged/ (hidden_ is then its name there);
    // false when it is gone (restored: its info file is not ours) or cannot
    // be moved (reported).
    bool move_to_expunged(const TrashDirListing::Entry& entry, int expunged)
    {
        bool opened_up = false;
        for (int attempt = 0;; ++attempt) {
            hidden_.assign("trashlet-").append(std::to_string(entry.file_ino)).append("-").append(std::to_string(attempt));
            const int error = rename_no_replace(folders_.files.get(), entry.name.c_str(), expunged, hidden_.c_str());
            if (error == 0)
                return true;
            if (error == ENOENT)
                return false;
            if (error == EEXIST && attempt < 100)
                continue;  // left by a killed emptying
            // Moving a folder to another folder writes its "..": a read-only
            // folder of the user's own is opened up first, as its deletion would.
            if ((error == EACCES || error == EPERM) && !opened_up) {
                opened_up = true;
                if (open_up_listed(entry))
                    continue;
            }
            if (error == EBUSY)  // a mount point: what is mounted there is never deleted
                failures_.push_back({shown_, "Another file system is mounted here; it is left as it is", error});
            else
                fail(shown_, error);
            return false;
        }
    }

    bool open_up_listed(const TrashDirListing::Entry& entry)
    {
        const Fd folder(open_folder(folders_.files.get(), entry.name.c_str()));
        struct stat st {};
        return folder && ::fstat(folder.get(), &st) == 0 && is_listed_file(st, entry) && detail::open_up(folder.get());
    }

    void put_back(const TrashDirListing::Entry& entry, int expunged)
    {
        if (const int error = rename_no_replace(expunged, hidden_.c_str(), folders_.files.get(), entry.name.c_str()))
            failures_.push_back({trash_layout::join(trash_layout::join(listing_.dir, kExpunged), hidden_),
                                 "It could not go back to the trash as " + entry.name + ": " + detail::error_text(error),
                                 error});
    }

    void fail(const std::string& path, int error) { failures_.push_back({path, detail::error_text(error), error}); }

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
            fail(listing_.dir + kInfoPart + info_name_, errno);
    }

    // Stats `name` in `dir_fd` (not following links); false when it is not
    // there, reporting any reason but its absence.
    bool stat_in(int dir_fd, int open_error, const std::string& folder, const std::string& name, struct stat& st)
    {
        const int error = dir_fd < 0 ? open_error : ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (error == 0)
            return true;
        if (error != ENOENT)
            fail(listing_.dir + folder + name, error);
        return false;
    }

    const TrashDirListing& listing_;
    TrashFolders& folders_;
    const TrashEmptyHooks& hooks_;
    std::vector<DeleteFailure>& failures_;
    std::string info_name_;
    std::string shown_;
    std::string hidden_;  // a folder's name in expunged/
};

// Errors that say the volume itself is gone or failing rather than one entry:
// the rest of its trash is left with one report instead of one each.
bool is_volume_error(int error)
{
    return error == EIO || error == ENODEV || error == ENXIO || error == ENOTCONN || error == ESHUTDOWN ||
           error == EROFS;
}

int volume_error_among(const std::vector<DeleteFailure>& failures, std::size_t from)
{
    for (std::size_t i = from; i < failures.size(); ++i)
        if (is_volume_error(failures[i].error))
            return failures[i].error;
    return 0;
}

// True when the file system the trash was listed on is no longer where its
// path leads (unmounted, or another one mounted in its place).
bool volume_went_away(const TrashDirListing& listing)
{
    std::string path = listing.dir;
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return false;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return static_cast<std::uint64_t>(st.st_dev) != listing.dir_dev;
}

// The one failure for a trash left because its volume went away (`error` 0)
// or failed.
DeleteFailure volume_left(const TrashDirListing& listing, std::size_t left, int error)
{
    DeleteFailure failure;
    failure.path = listing.volume.empty() ? listing.dir : listing.volume;
    failure.error = error;
    failure.items_left = left;
    failure.message = (error == 0 ? std::string("The volume went away during the emptying")
                                  : "The volume failed during the emptying (" + detail::error_text(error) + ")") +
                      "; " + std::to_string(left) + (left == 1 ? " item was" : " items were") + " left in its trash";
    return failure;
}

// Deletes what a killed emptying left in expunged/, while it is what was listed.
void finish_unfinished(const TrashDirListing& listing, int trash_fd, std::vector<DeleteFailure>& failures)
{
    if (listing.unfinished.empty())
        return;
    const std::string folder = trash_layout::join(listing.dir, kExpunged);
    const Fd expunged(open_folder(trash_fd, kExpunged.c_str()));
    struct stat st {};
    for (const auto& left : listing.unfinished) {
        if (!expunged || ::fstatat(expunged.get(), left.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            static_cast<std::uint64_t>(st.st_dev) != left.dev || static_cast<std::uint64_t>(st.st_ino) != left.ino)
            continue;
        detail::remove_checked_entry(expunged.get(), left.name.c_str(), st, trash_layout::join(folder, left.name), failures);
    }
}

// Returns false when `stop` ended the emptying in this directory.
bool empty_one(const TrashDirListing& listing, ProgressReport& progress, const EmptyStop& stop,
               const TrashEmptyHooks& hooks, std::vector<DeleteFailure>& failures)
{
    const Fd trash(open_folder(AT_FDCWD, listing.dir.c_str()));
    const int open_error = trash ? 0 : errno;
    struct stat st {};
    if (!trash || ::fstat(trash.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != listing.dir_dev) {
        const std::size_t left = listing.entries.size();
        if (left > 0 && volume_went_away(listing))
            failures.push_back(volume_left(listing, left, 0));
        else if (left > 0 && is_volume_error(open_error))
            failures.push_back(volume_left(listing, left, open_error));
        else if (left > 0 && open_error != 0 && open_error != ENOENT)
            failures.push_back({listing.dir, detail::error_text(open_error), open_error});
        progress.advance(left);
        return true;
    }
    TrashFolders folders;
    folders.trash = trash.get();
    folders.files.reset(open_folder(trash.get(), kFiles.c_str()));
    folders.files_error = folders.files ? 0 : errno;
    folders.info.reset(open_folder(trash.get(), kInfo.c_str()));
    folders.info_error = folders.info ? 0 : errno;
    // The cache of folder sizes goes first and in any case: it may name the
    // folders about to go, and a kill must not leave it naming them.
    if (listing.has_directorysizes && ::unlinkat(trash.get(), kDirectorySizes.c_str(), 0) != 0 && errno != ENOENT)
        failures.push_back({trash_layout::join(listing.dir, kDirectorySizes), detail::error_text(errno), errno});
    finish_unfinished(listing, trash.get(), failures);

    EntryRemoval removal(listing, folders, hooks, failures);
    const std::vector<std::size_t> order = in_inode_order(listing.entries);
    for (std::size_t done = 0; done < order.size(); ++done) {
        if (stop && stop())
            return false;
        const std::size_t reported = failures.size();
        removal.remove(listing.entries[order[done]]);
        progress.advance();
        if (const int error = volume_error_among(failures, reported)) {
            // This entry and the ones after it stay, told in one line.
            failures.resize(reported);
            failures.push_back(volume_left(listing, order.size() - done, error));
            progress.advance(order.size() - done - 1);
            return true;
        }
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
