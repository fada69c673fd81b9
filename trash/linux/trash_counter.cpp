#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"

#include "trash/linux/mount_table_watch.h"
#include "trash/linux/name_set.h"
#include "trash/linux/racy_stamps.h"
#include "trash/linux/trash_places.h"
#include "trash/linux/volumes.h"
#include "trash/linux/watched_trashes.h"
#include "trash/linux/trash_layout.h"
#include "base/log.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <set>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace trash {

namespace {

constexpr std::string_view info_suffix = trash_layout::kInfoSuffix;

bool is_trashinfo_name(std::string_view name)
{
    return name.size() > info_suffix.size() && name.ends_with(info_suffix);
}

std::timespec realtime_now()
{
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool same_time(const std::timespec& a, const std::timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What a folder looked like when it was counted.
struct CachedCount {
    dev_t device = 0;
    ino_t inode = 0;
    std::timespec modified{};
    std::timespec changed{};
    std::uint64_t count = 0;
    bool racy = false;  // changed too close to the count to trust the time stamps: read once more later

    bool describes(const struct stat& st) const
    {
        return st.st_dev == device && st.st_ino == inode && same_time(st.st_mtim, modified)
               && same_time(st.st_ctim, changed);
    }
};

// An info/ folder that cannot be read counts nothing, which the user is told
// once rather than at every count; once it reads again, a new failure is told
// anew. A missing info/ is an empty trash, nothing to tell.
void tell_unreadable(const std::string& folder, int error)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> lock(mutex);
    if (error == 0 || error == ENOENT) {
        if (!told.empty())
            told.erase(folder);
        return;
    }
    if (told.insert(folder).second)
        base::log_warning("cannot read the trash folder " + folder + ", its items are not counted: " + std::strerror(error));
}

}  // namespace

std::uint64_t count_trashinfo_entries(const std::string& trash_dir, NameSet* names)
{
    const std::string folder = trash_layout::info_dir(trash_dir);
    DIR* dir = ::opendir(folder.c_str());
    tell_unreadable(folder, dir ? 0 : errno);
    if (!dir)
        return 0;
    std::uint64_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (entry->d_type != DT_DIR && is_trashinfo_name(name)) {
            ++count;
            if (names)
                names->add(name);
        }
    }
    ::closedir(dir);
    if (names)
        names->flush();
    return count;
}

std::int32_t low_32_bits(std::uint64_t total)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total));
}

struct TrashCounter::State {
    TrashEnvironment env;
    TrashCounterHooks hooks;
    MountTableWatch mount_table;
    std::vector<TrashPlace> places;  // made again when the mount table changes
    std::map<std::string, CachedCount> cache;  // by trash directory
    WatchedTrashes watched;
    std::vector<std::string> dirs;
    std::vector<int> watches;  // per dir: its info/ folder's watch, -1 when not followed
    std::size_t passes = 0;
    // Every counted folder followed and known at the end of the last count:
    // until an event or a mount change arrives, the total stays `total`.
    bool settled = false;
    std::uint64_t total = 0;

    // True when nothing has signalled since a settled count: one poll of
    // the events and the mount table.
    bool still_settled()
    {
        if (!settled)
            return false;
        pollfd signals[2] = {{watched.event_signal(), POLLIN, 0}, {mount_table.change_signal(), POLLPRI, 0}};
        if (signals[1].fd < 0)
            return false;
        if (::poll(signals, 2, 0) == 0)
            return true;
        if (signals[1].revents)
            mount_table.signalled();
        return false;
    }

    State(TrashEnvironment environment, TrashCounterHooks replaced)
        : env(std::move(environment)),
          hooks(std::move(replaced)),
          mount_table(env.mountinfo_path),
          watched(hooks.follow_changes)
    {
        if (!hooks.count_dir)
            hooks.count_dir = count_trashinfo_entries;
        if (!hooks.clock)
            hooks.clock = realtime_now;
    }

    // Where a counted trash folder could be: the info/ and files/ folders
    // of each counted place.
    std::vector<std::string> folder_places() const
    {
        std::vector<std::string> folders;
        for (const TrashPlace& place : places) {
            if (!place.counted)
                continue;
            folders.push_back(trash_layout::info_dir(place.path));
            folders.push_back(trash_layout::files_dir(place.path));
        }
        return folders;
    }

    // Finds the trashes again and follows each info/ folder that can be.
    void survey()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            watched.begin_survey(folder_places(), hooks.clock());
            dirs = existing_trash_dirs(places, env, &TrashPlace::counted);
            watches.assign(dirs.size(), -1);
            for (std::size_t i = 0; i < dirs.size(); ++i)
                watches[i] = watched.follow(trash_layout::info_dir(dirs[i]));
            if (watched.end_survey())
                return;
        }
    }

    std::uint64_t count_followed(const std::string& trash_dir, int watch)
    {
        if (const auto known = watched.known_count(watch))
            return *known;
        NameSet* names = watched.pass_begins(watch);
        ++passes;
        const std::uint64_t count = hooks.count_dir(trash_dir, names);
        watched.pass_ended(watch, count);
        return count;
    }

    // A folder that is not followed: its count is kept with its time stamps.
    std::uint64_t count_checked(const std::string& trash_dir, std::map<std::string, CachedCount>& next)
    {
        struct stat before;
        if (::stat(trash_layout::info_dir(trash_dir).c_str(), &before) != 0) {
            ++passes;
            return hooks.count_dir(trash_dir, nullptr);
        }
        // A count read within the racy span of the folder's change is read
        // once more when the span is over; until then it stands, as the
        // stamps say nothing changed.
        if (const auto found = cache.find(trash_dir); found != cache.end() && found->second.describes(before)
                                                       && (!found->second.racy || is_racy(before.st_ctim, hooks.clock()))) {
            next.insert(*found);
            return found->second.count;
        }
        // Stamps taken before the pass: a change during it shows as a
        // difference next time.
        const std::timespec counted_at = hooks.clock();
        CachedCount counted{before.st_dev, before.st_ino, before.st_mtim, before.st_ctim, 0,
                            is_racy(before.st_ctim, counted_at)};
        ++passes;
        counted.count = hooks.count_dir(trash_dir, nullptr);
        next[trash_dir] = counted;
        return counted.count;
    }
};

TrashCounter::TrashCounter() : TrashCounter(environment_from_process()) {}

TrashCounter::TrashCounter(TrashEnvironment env) : TrashCounter(std::move(env), TrashCounterHooks{}) {}

TrashCounter::TrashCounter(TrashEnvironment env, TrashCounterHooks hooks)
    : state_(std::make_unique<State>(std::move(env), std::move(hooks)))
{
}

TrashCounter::~TrashCounter() = default;

std::uint64_t TrashCounter::count_items()
{
    State& s = *state_;
    if (s.still_settled()) {
        s.passes = 0;
        return s.total;
    }
    s.watched.catch_up();
    if (auto mounts = s.mount_table.changed()) {
        s.places = trash_places(s.env, list_volumes(*mounts));
        s.watched.note_layout_change();
    }
    s.watched.check_unwatched_ways(s.hooks.clock());
    if (s.watched.layout_changed())
        s.survey();
    s.passes = 0;
    std::map<std::string, CachedCount> next;
    std::uint64_t total = 0;
    bool all_known = !s.watched.layout_changed() && !s.watched.checks_ways();
    for (std::size_t i = 0; i < s.dirs.size(); ++i) {
        if (s.watches[i] < 0) {
            all_known = false;
            total += s.count_checked(s.dirs[i], next);
            continue;
        }
        total += s.count_followed(s.dirs[i], s.watches[i]);
        all_known = all_known && s.watched.known_count(s.watches[i]).has_value();
    }
    s.cache = std::move(next);
    // Events that came during the count leave it unsettled: the next count looks.
    s.settled = all_known && !s.watched.layout_changed();
    s.total = total;
    return total;
}

const std::vector<std::string>& TrashCounter::counted_dirs() const { return state_->dirs; }

std::size_t TrashCounter::last_directory_passes() const { return state_->passes; }

}  // namespace trash
