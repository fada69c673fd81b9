// The count kept from directory events against a fresh full count, after
// every step of random sequences of puts, removals, renames within and across
// trashes, from outside and onto names already taken, the other programs'
// ways of trashing (trash-cli's, KDE's and GLib's, one system call a step,
// several items under way at once), folders replaced or moved away, and a
// lost queue; also where the system gives too few watches or no inotify at
// all. Where every folder is followed, a step that only changes entries of
// existing info/ folders must cost no pass at all.
#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "tests/trash_count/nobody.h"
#include "tests/trash_count/peer_ways.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::write_file;
using trash_count_test::add_items;
using trash_count_test::fresh_count;
using trash_count_test::make_dir;
using trash_count_test::output_of_child;
using trash_count_test::PeerTrashing;
using trash_count_test::PeerWay;
using trash_count_test::TrashWorld;
namespace fs = std::filesystem;

std::string info_text(const std::string& name)
{
    return "[Trash Info]\nPath=/tmp/" + name + "\nDeletionDate=2024-01-01T00:00:00\n";
}

std::size_t queue_limit()
{
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    std::size_t limit = 0;
    in >> limit;
    return limit;
}

// What a step did, and whether it only changed entries of info/ folders
// that were there (which a followed count takes from its events alone).
struct Step {
    std::string what;
    bool entries_only = true;
};

// A home trash and both kinds of trash on one fixed volume, changed at random.
class RandomTrashes final {
public:
    explicit RandomTrashes(unsigned seed) : random_(seed)
    {
        volume_ = world_.add_volume("volume", 8, 0, "ext4");
        make_dir(volume_ + "/.Trash", 01777);
        const std::string uid = std::to_string(::getuid());
        trashes_ = {world_.home_trash(), volume_ + "/.Trash-" + uid, volume_ + "/.Trash/" + uid};
        for (const auto& trash : trashes_)
            add_items(trash, 3, "first");
        make_dir(world_.path("outside"));
    }

    trash::TrashEnvironment env() const { return world_.env(); }

    // Every trash has its info/ folder (a missing one is looked for at every count).
    bool all_there() const
    {
        return std::all_of(trashes_.begin(), trashes_.end(),
                           [](const std::string& trash) { return fs::is_directory(trash + "/info"); });
    }

    // Makes one random change, or more changes than the kernel queues.
    Step step(bool overflow)
    {
        const std::string trash = trashes_[pick(trashes_.size())];
        const std::string info = trash + "/info";
        const std::string name = "n" + std::to_string(next_++);
        switch (overflow ? 14 : pick(14)) {
        case 0:
        case 1: {
            const int items = 1 + static_cast<int>(pick(4));
            const bool had_info = fs::is_directory(info);
            if (had_info || !fs::exists(trash))
                add_items(trash, items, name + "-");
            return {"put " + std::to_string(items) + " into " + trash, had_info};
        }
        case 2:
        case 3:
            if (const auto entry = some_entry(info)) {
                fs::remove_all(*entry);
                return {"removed " + *entry};
            }
            return {"nothing to remove in " + info};
        case 4: {
            // Within a trash or across trashes, now and then onto a name that
            // is already taken, or exchanged with it.
            const std::string other = trashes_[pick(trashes_.size())] + "/info";
            const auto from = some_entry(info);
            const auto onto = pick(3) == 0 ? some_entry(other) : std::nullopt;
            if (!from || !fs::is_directory(other))
                return {"nothing to move from " + info};
            const std::string to = onto ? *onto : other + "/" + name + ".trashinfo";
            if (onto && pick(2) == 0) {
                const bool failed =
                    ::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0;
                return {"exchanged " + *from + " and " + to + (failed ? " (failed)" : "")};
            }
            std::error_code error;
            fs::rename(*from, to, error);
            return {"renamed " + *from + " to " + to + (error ? " (failed)" : "")};
        }
        case 5:
            if (const auto entry = some_entry(info)) {
                const std::string plain = *entry + ".old";
                fs::rename(*entry, plain);
                return {"renamed " + *entry + " out of the count"};
            }
            return {"nothing to rename in " + info};
        case 6: {
            // From outside, onto a new name or onto one that is taken.
            if (!fs::is_directory(info))
                return {"no " + info};
            const auto taken = pick(2) == 0 ? some_entry(info) : std::nullopt;
            const std::string to = taken ? *taken : info + "/" + name + ".trashinfo";
            write_file(world_.path("outside/" + name + ".trashinfo"), info_text(name));
            std::error_code error;
            fs::rename(world_.path("outside/" + name + ".trashinfo"), to, error);
            return {"moved one in from outside onto " + to + (error ? " (failed)" : "")};
        }
        case 7: {
            // The info/ folder replaced by another one.
            const std::string spare = world_.path("spare-" + name);
            add_items(spare, static_cast<int>(pick(5)), name + "-");
            if (fs::exists(info))
                fs::rename(info, world_.path("old-info-" + name));
            fs::create_directories(trash);
            fs::rename(spare + "/info", info);
            return {"replaced " + info, false};
        }
        case 8:
            // The whole trash moved away, or back.
            if (fs::exists(trash)) {
                fs::rename(trash, world_.path("away-" + std::to_string(pick(1000)) + "-" + name));
                return {"moved " + trash + " away", false};
            }
            for (const auto& entry : fs::directory_iterator(world_.root()))
                if (entry.path().filename().string().starts_with("away-")) {
                    fs::rename(entry.path(), trash);
                    return {"moved " + entry.path().string() + " back to " + trash, false};
                }
            add_items(trash, 1, name);
            return {"made " + trash + " again", false};
        case 9:
            if (fs::is_directory(info)) {
                fs::create_directory(info + "/" + name + ".trashinfo");
                fs::create_symlink("/nowhere", info + "/" + name + "-link.trashinfo");
                return {"a folder and a link named like info files in " + info};
            }
            return {"no " + info};
        case 10:
            if (fs::is_directory(info)) {
                write_file(info + "/" + name + ".trashinfo.part", "");
                write_file(info + "/.trashinfo", "");
                return {"files that are not info files in " + info};
            }
            return {"no " + info};
        case 11:
        case 12:
        case 13:
            return peer_step(trash, name);
        default: {
            // The events are lost.
            if (!fs::is_directory(info))
                return {"no " + info};
            const std::size_t files = queue_limit() / 2 + 100;
            for (std::size_t i = 0; i < files; ++i)
                write_file(info + "/burst" + std::to_string(i) + "-" + name + ".trashinfo", "");
            for (std::size_t i = 3; i < files; ++i)
                fs::remove(info + "/burst" + std::to_string(i) + "-" + name + ".trashinfo");
            return {"overflowed the queue with " + std::to_string(2 * files) + " changes in " + info, false};
        }
        }
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // Starts another program's trashing of a new item (a file, now and then
    // a folder), or takes the next system call of one under way.
    Step peer_step(const std::string& trash, const std::string& name)
    {
        if (under_way_.empty() || pick(3) == 0) {
            if (!fs::is_directory(trash + "/info"))
                return {"no " + trash + "/info"};
            const std::string item = world_.path("outside/" + name);
            if (pick(4) == 0)
                fs::create_directory(item);
            else
                write_file(item, name);
            const auto& ways = trash_count_test::all_peer_ways();
            under_way_.emplace_back(ways[pick(ways.size())], trash, item, name);
        }
        const std::size_t which = pick(under_way_.size());
        const std::string what = under_way_[which].step();
        if (under_way_[which].done())
            under_way_.erase(under_way_.begin() + static_cast<std::ptrdiff_t>(which));
        return {what};
    }

    std::optional<std::string> some_entry(const std::string& info)
    {
        std::vector<std::string> entries;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(info, error))
            entries.push_back(entry.path().string());
        if (entries.empty())
            return std::nullopt;
        std::sort(entries.begin(), entries.end());
        return entries[pick(entries.size())];
    }

    TrashWorld world_;
    std::mt19937 random_;
    std::string volume_;
    std::vector<std::string> trashes_;
    std::vector<PeerTrashing> under_way_;
    int next_ = 0;
};

// The first step after which the counter and a fresh count disagree, or
// after which a counter that follows every folder read one, or "".
std::string first_disagreement(unsigned seed, bool follow_changes, int steps, bool expect_no_pass)
{
    RandomTrashes trashes(seed);
    trash::TrashCounterHooks hooks;
    hooks.follow_changes = follow_changes;
    trash::TrashCounter counter(trashes.env(), hooks);
    // A queue too long to fill quickly is left alone.
    const bool may_overflow = queue_limit() > 0 && queue_limit() <= 65536;
    Step done{"start", false};
    for (int i = 0;; ++i) {
        const std::uint64_t counted = counter.count_items();
        const std::uint64_t fresh = fresh_count(trashes.env());
        const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" + done.what + "): ";
        if (counted != fresh)
            return where + "counted " + std::to_string(counted) + ", a full count finds " + std::to_string(fresh);
        if (expect_no_pass && done.entries_only && trashes.all_there() && counter.last_directory_passes() != 0)
            return where + "read " + std::to_string(counter.last_directory_passes()) + " folders again";
        if (i == steps)
            return "";
        done = trashes.step(may_overflow && follow_changes && i == steps / 2);
    }
}

// Runs `body` in a child process inside a new user namespace whose inotify
// limits are set as given (-1: left alone); what it returns, or why it could
// not run.
std::string in_user_namespace(int instances, int watches, const std::function<std::string()>& body)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    return output_of_child([&]() -> std::string {
        if (::unshare(CLONE_NEWUSER) != 0)
            return "skip: no user namespace";
        write_file("/proc/self/setgroups", "deny");
        write_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n");
        write_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
        if (instances >= 0)
            write_file("/proc/sys/user/max_inotify_instances", std::to_string(instances));
        if (watches >= 0)
            write_file("/proc/sys/user/max_inotify_watches", std::to_string(watches));
        return body();
    });
}

struct SequenceCase {
    const char* name;
    bool follow_changes;
    int inotify_instances;  // -1: the system's limits, no user namespace
    int inotify_watches;
    bool expect_no_pass;  // every folder followed: entries' changes cost no pass
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class FollowedCount : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(FollowedCount, AgreesWithAFreshCountAfterEveryStep)
{
    const SequenceCase& c = GetParam();
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const auto body = [&] { return first_disagreement(seed, c.follow_changes, 120, c.expect_no_pass); };
        const std::string result =
            c.inotify_instances < 0 ? body() : in_user_namespace(c.inotify_instances, c.inotify_watches, body);
        if (result.starts_with("skip: "))
            GTEST_SKIP() << result;
        EXPECT_EQ(result, "") << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, FollowedCount,
                         ::testing::Values(SequenceCase{"followed", true, -1, -1, true},
                                           SequenceCase{"stamps_checked", false, -1, -1, false},
                                           SequenceCase{"few_watches", true, 8, 9, false},
                                           SequenceCase{"no_inotify", true, 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
