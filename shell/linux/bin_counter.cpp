/*
 * Counts the items in the trash by counting the .trashinfo files in the info folder of each trash
 * directory. count_items lists the volumes again when the mount table has changed, derives the
 * directories from them and adds up their counts. A folder whose identity and time stamps match
 * the previous count is answered from the cache, unless that count was racy. Each call builds a
 * new cache, so directories no longer listed drop out of it.
 */
#include "shell/bin_counter.h"
#include "shell/linux/bin_counter_hooks.h"

#include "shell/linux/mount_table_watch.h"
#include "shell/linux/trash_dirs.h"
#include "shell/linux/volumes.h"

#include <cstring>
#include <dirent.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace shell {

namespace {

constexpr std::string_view info_suffix = ".trashinfo";

// The name must be longer than the suffix: a bare ".trashinfo" names no item, and for a shorter
// name memcmp would start before the string.
bool is_trashinfo_name(const char* name)
{
    const std::size_t length = std::strlen(name);
    return length > info_suffix.size()
           && std::memcmp(name + length - info_suffix.size(), info_suffix.data(), info_suffix.size()) == 0;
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
    bool racy = false;  // changed too close to the count to trust the time stamps

    // The change time is compared as well, because a program can set the modification time back to
    // an old value but not the change time.
    bool describes(const struct stat& st) const
    {
        return st.st_dev == device && st.st_ino == inode && same_time(st.st_mtim, modified)
               && same_time(st.st_ctim, changed);
    }
};

// Time stamps are only as fine as the file system keeps them (a second on
// some): a change within this span of the count could leave them unchanged.
constexpr std::time_t racy_span_seconds = 1;

// For a count at 100.5 s, a change at 99.5 s or later is racy and one at 99.4 s is not. A stamp
// ahead of the clock is racy too.
bool is_racy(const std::timespec& changed, const std::timespec& counted_at)
{
    return changed.tv_sec > counted_at.tv_sec - racy_span_seconds
           || (changed.tv_sec == counted_at.tv_sec - racy_span_seconds && changed.tv_nsec >= counted_at.tv_nsec);
}

}  // namespace

std::uint64_t count_trashinfo_entries(const std::string& trash_dir)
{
    DIR* dir = ::opendir((trash_dir + "/info").c_str());
    if (!dir)
        return 0;
    std::uint64_t count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Some file systems report DT_UNKNOWN for every entry; those pass this test, so only
        // entries known to be folders are left out.
        if (entry->d_type != DT_DIR && is_trashinfo_name(entry->d_name))
            ++count;
    }
    ::closedir(dir);
    return count;
}

// Keeps the low half and reads it as signed: 4294967295 gives -1, 4294967296 gives 0.
std::int32_t low_32_bits(std::uint64_t total)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total));
}

struct BinCounter::State {
    // Must stay declared before mount_table, which is built from env.mountinfo_path: members are
    // initialised in the order of declaration.
    TrashEnvironment env;
    BinCounterHooks hooks;
    MountTableWatch mount_table;
    std::vector<Volume> volumes;
    std::map<std::string, CachedCount> cache;  // by trash directory
    std::vector<std::string> dirs;
    std::size_t passes = 0;

    State(TrashEnvironment environment, BinCounterHooks replaced)
        : env(std::move(environment)), hooks(std::move(replaced)), mount_table(env.mountinfo_path)
    {
        if (!hooks.count_dir)
            hooks.count_dir = count_trashinfo_entries;
        if (!hooks.clock)
            hooks.clock = realtime_now;
    }

    std::uint64_t count_dir(const std::string& trash_dir, std::map<std::string, CachedCount>& next)
    {
        struct stat before;
        // Without stamps there is nothing to compare next time, so this result is not cached.
        if (::stat((trash_dir + "/info").c_str(), &before) != 0) {
            ++passes;
            return hooks.count_dir(trash_dir);
        }
        if (const auto found = cache.find(trash_dir);
            found != cache.end() && !found->second.racy && found->second.describes(before)) {
            // Copied, not moved: if counting a later directory throws, the old cache is still
            // whole.
            next.insert(*found);
            return found->second.count;
        }
        // Stamps taken before the pass: a change during it shows as a
        // difference next time.
        const std::timespec counted_at = hooks.clock();
        CachedCount counted{before.st_dev, before.st_ino, before.st_mtim, before.st_ctim, 0,
                            is_racy(before.st_ctim, counted_at)};
        ++passes;
        counted.count = hooks.count_dir(trash_dir);
        next[trash_dir] = counted;
        return counted.count;
    }
};

BinCounter::BinCounter(TrashEnvironment env) : BinCounter(std::move(env), BinCounterHooks{}) {}

BinCounter::BinCounter(TrashEnvironment env, BinCounterHooks hooks)
    : state_(std::make_unique<State>(std::move(env), std::move(hooks)))
{
}

// Defaulted here because unique_ptr needs the complete State to delete it.
BinCounter::~BinCounter() = default;

std::uint64_t BinCounter::count_items()
{
    State& s = *state_;
    if (auto mounts = s.mount_table.changed())
        s.volumes = list_volumes(*mounts, s.env.sysfs_root);
    s.dirs = trash_dirs_to_count(s.env, s.volumes);
    s.passes = 0;
    std::map<std::string, CachedCount> next;
    std::uint64_t total = 0;
    for (const std::string& dir : s.dirs)
        total += s.count_dir(dir, next);
    s.cache = std::move(next);
    return total;
}

// The next count_items replaces the contents of this list.
const std::vector<std::string>& BinCounter::counted_dirs() const { return state_->dirs; }

std::size_t BinCounter::last_directory_passes() const { return state_->passes; }

}  // namespace shell
