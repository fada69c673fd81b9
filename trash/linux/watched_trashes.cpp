#include "trash/linux/watched_trashes.h"

#include "base/linux/posix_io.h"
#include "trash/linux/racy_stamps.h"
#include "trash/linux/trash_layout.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace trash {

namespace {

using trash_layout::kInfoSuffix;

// Local file systems whose every change goes through this kernel, so its
// events miss nothing, and whose folders give each entry's type (the count
// skips folders by type).
bool reports_every_change(const std::string& path)
{
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0xca451a4e:  // bcachefs
    case 0x3153464a:  // jfs
    case REISERFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Folders only the kernel makes (sysfs, proc): no one makes, renames or
// removes them, so the way through them to a volume mounted below changes
// only with the mount table, and they are neither watched nor looked at.
bool is_made_by_kernel(const std::string& path)
{
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0
           && (static_cast<unsigned long>(fs.f_type) == SYSFS_MAGIC
               || static_cast<unsigned long>(fs.f_type) == PROC_SUPER_MAGIC);
}

bool is_counted_entry(const DirectoryEvent& event)
{
    return !(event.mask & IN_ISDIR) && event.name.size() > kInfoSuffix.size() && event.name.ends_with(kInfoSuffix);
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool same_time(const std::timespec& a, const std::timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// `path` with its links resolved as far as it exists, the rest appended.
std::string resolved_way(const std::string& path)
{
    std::string existing = path;
    std::string rest;
    while (existing.size() > 1) {
        if (const std::optional<std::string> resolved = posix::real_path(existing))
            return *resolved == "/" && !rest.empty() ? rest : *resolved + rest;
        const std::size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos)
            break;
        rest = existing.substr(slash) + rest;
        existing.resize(slash == 0 ? 1 : slash);
    }
    return path;
}

}  // namespace

void WatchedTrashes::catch_up()
{
    if (!events_.drain([this](const DirectoryEvent& event) { take(event); }))
        forget_all_counts();
    check_way_attributes();
    for (auto& [watch, watched] : watched_)
        if (!watched.in_pass && !watched.exchange_suspects.empty())
            settle_exchanges(watched);
}

// An exchange of two counted names (renameat2 with RENAME_EXCHANGE) reads
// as a rename onto a name held followed at once by a rename of that name
// away, just as two renames in a row would; only whether the name is still
// there tells them apart. A change after the events read can make the look
// wrong; the events of that change then do not fit the names, which makes the
// count unknown.
void WatchedTrashes::settle_exchanges(Watched& watched)
{
    for (const std::string& name : watched.exchange_suspects) {
        if (!watched.known || !watched.names_exact)
            break;
        struct stat st;
        if (!watched.entries.contains(name)
            && ::fstatat(AT_FDCWD, (watched.dir + "/" + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISDIR(st.st_mode)) {
            watched.entries.insert(name);
            ++watched.count;
        }
    }
    watched.exchange_suspects.clear();
}

WatchedTrashes::EntryLook WatchedTrashes::look_at(const std::string& path, struct stat* st, bool with_access)
{
    EntryLook look;
    struct stat own;
    struct stat& found = st ? *st : own;
    if (::lstat(path.c_str(), &found) != 0) {
        look.error = errno;
        return look;
    }
    look.device = found.st_dev;
    look.inode = found.st_ino;
    look.mode = found.st_mode;
    look.owner = found.st_uid;
    look.group = found.st_gid;
    look.readable = with_access && ::access(path.c_str(), R_OK | X_OK) == 0;
    return look;
}

// A chmod, chown or ACL change of an entry on the way matters only when it
// changes what the survey found; trash-cli sets the mode info/ and files/
// already have at every item.
void WatchedTrashes::check_way_attributes()
{
    for (const auto& [watch, name] : attribute_changes_) {
        if (layout_changed_)
            break;
        const auto found = watched_.find(watch);
        if (found == watched_.end())
            continue;  // the folder itself went, which its own event told
        const auto way = found->second.way_names.find(name);
        if (way != found->second.way_names.end() && look_at(join(found->second.way_dir, name)) != way->second)
            layout_changed_ = true;
    }
    attribute_changes_.clear();
}

void WatchedTrashes::check_unwatched_ways(const std::timespec& now)
{
    for (const CheckedFolder& folder : checked_) {
        if (layout_changed_)
            return;
        struct stat st {};
        const EntryLook look = look_at(folder.path, &st, false);
        layout_changed_ = look != folder.look
                          || (look.error == 0
                              && (!same_time(st.st_mtim, folder.modified) || !same_time(st.st_ctim, folder.changed)))
                          || (folder.recheck && !is_racy(folder.changed, now));
    }
}

bool WatchedTrashes::check_folder(const std::string& path)
{
    CheckedFolder folder;
    folder.path = path;
    struct stat st {};
    folder.look = look_at(path, &st, false);
    if (folder.look.error == 0) {
        folder.modified = st.st_mtim;
        folder.changed = st.st_ctim;
        folder.recheck = is_racy(st.st_ctim, survey_time_);
    }
    const bool there = folder.look.error == 0;
    if (std::none_of(checked_.begin(), checked_.end(), [&](const CheckedFolder& f) { return f.path == path; }))
        checked_.push_back(std::move(folder));
    return there;
}

void WatchedTrashes::forget_all_counts()
{
    for (auto& [watch, watched] : watched_) {
        watched.known = false;
        watched.disturbed = true;
    }
    layout_changed_ = true;
}

void WatchedTrashes::take(const DirectoryEvent& event)
{
    const bool right_after_arrival = event.watch == arrival_watch_ && event.name == arrival_name_;
    arrival_watch_ = -1;
    if (event.mask & IN_Q_OVERFLOW) {
        forget_all_counts();
        return;
    }
    const auto found = watched_.find(event.watch);
    if (found == watched_.end())
        return;
    Watched& watched = found->second;
    if (event.name.empty()) {
        // The folder itself went, moved, was unmounted or had its access changed.
        watched.known = false;
        watched.disturbed = true;
        layout_changed_ = true;
        if (event.mask & IN_IGNORED)
            watched_.erase(found);
        return;
    }
    if (watched.way_names.contains(event.name)) {
        if ((event.mask & ~IN_ISDIR) == IN_ATTRIB)
            attribute_changes_.emplace_back(event.watch, event.name);
        else
            layout_changed_ = true;
    }
    if (!watched.counted || !(event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
        || !is_counted_entry(event))
        return;
    if (event.mask & IN_MOVED_TO) {
        arrival_watch_ = event.watch;
        arrival_name_.assign(event.name);
    } else if ((event.mask & IN_MOVED_FROM) && right_after_arrival) {
        watched.exchange_suspects.emplace_back(event.name);
    }
    if (watched.in_pass) {
        // The pass may have read the entry before this change or after it:
        // settled from the names once the pass is over.
        watched.changed_in_pass.emplace_back(event.name, (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0);
        return;
    }
    if (watched.known)
        follow_entry(watched, event);
}

void WatchedTrashes::follow_entry(Watched& watched, const DirectoryEvent& event)
{
    if (!watched.names_exact) {
        watched.known = false;
        return;
    }
    if (event.mask & IN_MOVED_TO) {
        // Onto a name held, the rename replaced that entry without an event
        // of its own: the count stays. Onto a new name it adds one, wherever
        // the entry came from (this folder, another watched one, outside).
        if (watched.entries.insert(event.name))
            ++watched.count;
        return;
    }
    const bool created = (event.mask & IN_CREATE) != 0;
    // A name held cannot be created anew, nor one not held go: the names no
    // longer describe the folder.
    if (!(created ? watched.entries.insert(event.name) : watched.entries.erase(event.name))) {
        watched.known = false;
        return;
    }
    if (created)
        ++watched.count;
    else
        --watched.count;
}

void WatchedTrashes::begin_survey(const std::vector<std::string>& places, const std::timespec& now)
{
    catch_up();
    layout_changed_ = false;
    watching_ = watch_folders_ && events_.available();
    survey_time_ = now;
    checked_.clear();
    for (auto& [watch, watched] : watched_) {
        watched.way_names.clear();
        watched.on_way = false;
        watched.counted = false;
    }
    for (const std::string& place : places) {
        watch_way_to(place);
        const std::string resolved = resolved_way(place);
        if (resolved != place)
            watch_way_to(resolved);
    }
}

// Watches each folder from the root down to the one that holds `path`'s last
// name, minding the next name on the way. Watching from the top down means a
// change further up made while the folders below are watched is still seen.
// From the first folder that cannot be watched, or whose file system may not
// report every change, the way down to `path` itself is checked instead.
void WatchedTrashes::watch_way_to(const std::string& path)
{
    if (path.empty() || path.front() != '/') {
        check_folder(path);
        return;
    }
    bool watching = watching_;
    std::string folder = "/";
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (watching) {
            if (is_made_by_kernel(folder)) {
                folder = join(folder, name);
                continue;
            }
            const int watch = reports_every_change(folder) ? events_.watch(folder, true) : -1;
            if (watch >= 0) {
                Watched& watched = watched_[watch];
                watched.on_way = true;
                if (watched.way_dir.empty())
                    watched.way_dir = folder;
                watched.way_names.insert_or_assign(name, look_at(join(folder, name)));
                folder = join(folder, name);
                continue;
            }
            // A missing folder is fine: the one above minds its name.
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
                return;
        }
        watching = false;
        // Below a missing folder there is nothing to look at: the one above
        // it changes when it comes.
        if (!check_folder(folder))
            return;
        folder = join(folder, name);
    }
    if (!watching)
        check_folder(folder);
}

int WatchedTrashes::follow(const std::string& info_dir)
{
    if (!watching_ || !reports_every_change(info_dir))
        return -1;
    // Its own access changes show on the folder above, watched on the way.
    const int watch = events_.watch(info_dir, false);
    if (watch < 0)
        return -1;
    Watched& watched = watched_[watch];
    watched.counted = true;
    watched.dir = info_dir;
    // Access to the folder or a folder above may have changed: a folder that
    // cannot be read counts what a pass over it counts.
    const int fd = ::open(info_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        watched.known = false;
    else
        ::close(fd);
    return watch;
}

bool WatchedTrashes::end_survey()
{
    catch_up();
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (it->second.on_way || it->second.counted) {
            if (!it->second.counted)
                it->second.known = false;
            ++it;
            continue;
        }
        events_.unwatch(it->first);
        it = watched_.erase(it);
    }
    return !layout_changed_;
}

std::optional<std::uint64_t> WatchedTrashes::known_count(int watch) const
{
    const auto found = watched_.find(watch);
    if (found == watched_.end() || !found->second.known)
        return std::nullopt;
    return found->second.count;
}

NameSet* WatchedTrashes::pass_begins(int watch)
{
    catch_up();
    const auto found = watched_.find(watch);
    if (found == watched_.end())
        return nullptr;
    Watched& watched = found->second;
    watched.disturbed = false;
    watched.in_pass = true;
    watched.changed_in_pass.clear();
    watched.entries.clear();
    watched.entries.reserve(watched.count);  // most likely about as many as last time
    return &watched.entries;
}

void WatchedTrashes::pass_ended(int watch, std::uint64_t count)
{
    catch_up();
    const auto found = watched_.find(watch);
    if (found == watched_.end())
        return;
    Watched& watched = found->second;
    watched.in_pass = false;
    watched.entries.flush();
    watched.count = count;
    watched.names_exact = watched.entries.size() == count;
    watched.known = !watched.disturbed;
    // Whether the pass counted an entry that changed meanwhile is in the
    // names it kept; after its last change the entry is there or not.
    for (const auto& [name, there] : watched.changed_in_pass) {
        if (!watched.known)
            break;
        if (!watched.names_exact)
            watched.known = false;
        else if (there && watched.entries.insert(name))
            ++watched.count;
        else if (!there && watched.entries.erase(name))
            --watched.count;
    }
    std::vector<std::pair<std::string, bool>>().swap(watched.changed_in_pass);
    settle_exchanges(watched);
}

}  // namespace trash
