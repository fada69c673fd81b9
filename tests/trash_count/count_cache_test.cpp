/*
 * Checks the cached trash count against known numbers and against fresh_count, which makes a full
 * pass. The CountCache tests run once for each way a counter can learn of changes: a test counts,
 * changes folders or volumes on disk, then counts again with the same counter, as a new one would
 * have no cache to go stale. The later suites also read last_directory_passes() after a count, so
 * a right number reached by reading a folder again still fails where events or unchanged stamps
 * should do. That figure is about the latest count, so it has to be read before the next one.
 */
#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "tests/trash_count/peer_ways.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::write_file;
using trash_count_test::add_items;
using trash_count_test::fresh_count;
using trash_count_test::make_dir;
using trash_count_test::TrashWorld;

std::timespec clock_now()
{
    // The real-time clock is the one that file time stamps are taken from, so the counter can
    // compare its reading with a folder's stamps. A monotonic clock would have nothing in common
    // with them.
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// A clock ten seconds ahead: no folder looks recently changed, so every count
// that can come from the cache does.
std::timespec late_clock()
{
    std::timespec now = clock_now();
    now.tv_sec += 10;
    return now;
}

// Sets a folder's modification time back to `when` after a change.
void set_mtime(const std::string& path, const std::timespec& when)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value. The change time cannot be set this way: the call itself moves it to the present,
    // which leaves a trace of the change even when the modification time looks untouched.
    const std::timespec times[2] = {when, when};
    // An ASSERT in a helper leaves only the helper, not the test that called it, so the test runs
    // on after a failure here.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::timespec mtime_of(const std::string& path)
{
    // Starts zeroed, so that a path that cannot be examined gives a zero time and not a random
    // one.
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// How the counter learns of changes: from directory events, or from the
// folders' time stamps (as where changes cannot be watched) with the real
// clock or one that finds no folder recently changed.
struct CounterCase {
    const char* name;
    bool follow_changes;
    // A plain function pointer, so a row can name clock_now or late_clock; a lambda that captures
    // something would not fit here.
    std::timespec (*clock)();
};

// GoogleTest finds this by its name and the argument's type and uses it to show the parameter;
// without it a failing case is printed as raw bytes.
void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

// Each test gets its own fixture object and so its own world, with three items in the home trash
// and two in a volume's trash: the 5 that the tests start from.
class CountCache : public ::testing::TestWithParam<CounterCase> {
protected:
    void SetUp() override
    {
        volume_ = world_.add_volume("volume", 8, 0, "ext4");
        // The per-user trash at the top of a volume carries the user's number in its name, so it
        // is built from getuid() and works for whoever runs the tests.
        volume_trash_ = volume_ + "/.Trash-" + std::to_string(::getuid());
        add_items(world_.home_trash(), 3);
        add_items(volume_trash_, 2);
    }

    // Returned straight from the constructor call, so the counter is built in the caller's
    // variable and never moved. Tests call this only when their starting state is ready, since the
    // first count fills the cache.
    trash::TrashCounter make_counter() const
    {
        trash::TrashCounterHooks hooks;
        hooks.clock = GetParam().clock;
        hooks.follow_changes = GetParam().follow_changes;
        return trash::TrashCounter(world_.env(), hooks);
    }

    // The counter agrees with a full pass made now.
    void expect_fresh(trash::TrashCounter& counter, const char* step) const
    {
        // Only compares the two ways of counting, so it would pass if both were wrong alike; the
        // tests therefore also check plain numbers at several points.
        EXPECT_EQ(counter.count_items(), fresh_count(world_.env())) << step;
    }

    std::string home_info() const { return world_.home_trash() + "/info"; }

    TrashWorld world_;
    std::string volume_, volume_trash_;
};

TEST_P(CountCache, FollowsItemsAddedAndRemoved)
{
    auto counter = make_counter();
    EXPECT_EQ(counter.count_items(), 5u);
    // The right totals from here are 7 after two are added, 6 without item0, and 9 after four more
    // in the volume's trash and the loss of added1. The last check repeats the count with nothing
    // changed in between.
    add_items(world_.home_trash(), 2, "added");
    expect_fresh(counter, "two added");
    ASSERT_EQ(::unlink((home_info() + "/item0.trashinfo").c_str()), 0);
    expect_fresh(counter, "one removed");
    add_items(volume_trash_, 4, "more");
    ASSERT_EQ(::unlink((home_info() + "/added1.trashinfo").c_str()), 0);
    expect_fresh(counter, "changes in two trashes");
    expect_fresh(counter, "unchanged");
}

TEST_P(CountCache, SeesChangesThatKeepTheModificationTime)
{
    auto counter = make_counter();
    // Taken before the first count, so the folder can be given back exactly the modification time
    // the counter saw when it read it. After each change below that time alone says that nothing
    // happened.
    const std::timespec stamp = mtime_of(home_info());
    expect_fresh(counter, "start");
    write_file(home_info() + "/same-time-1.trashinfo", "");
    set_mtime(home_info(), stamp);
    expect_fresh(counter, "first change, time kept");
    // One entry is added and one removed, so the total stays at 6 while the set of names differs.
    write_file(home_info() + "/same-time-2.trashinfo", "");
    ASSERT_EQ(::unlink((home_info() + "/item1.trashinfo").c_str()), 0);
    set_mtime(home_info(), stamp);
    expect_fresh(counter, "second change, time kept");
}

TEST_P(CountCache, SeesAFolderReplacedUnderTheSameName)
{
    auto counter = make_counter();
    expect_fresh(counter, "start");
    const std::timespec stamp = mtime_of(home_info());
    add_items(world_.path("replacement"), 7);
    // The new folder gets the old one's modification time before it takes its name, so path and
    // time both match what the counter remembers. Only the folder's identity or change time, or an
    // event, can tell them apart; the right total goes from 3 + 2 to 7 + 2.
    set_mtime(world_.path("replacement/info"), stamp);
    std::filesystem::rename(home_info(), world_.path("old-info"));
    std::filesystem::rename(world_.path("replacement/info"), home_info());
    expect_fresh(counter, "replaced");
    // The home trash goes as a whole, which leaves the volume's 2, and then comes back with one
    // item, which makes 3. A counter that held on to the removed folder would miss the new one.
    std::filesystem::remove_all(world_.home_trash());
    expect_fresh(counter, "trash removed");
    add_items(world_.home_trash(), 1);
    expect_fresh(counter, "trash made again");
}

TEST_P(CountCache, SeesATrashAppearAndGoWithinTheSecondOfACount)
{
    // A fresh account: no data folder yet, so no home trash.
    std::filesystem::remove_all(world_.path("home/.local"));
    auto counter = make_counter();
    EXPECT_EQ(counter.count_items(), 2u);
    add_items(world_.home_trash(), 1);
    EXPECT_EQ(counter.count_items(), 3u) << "home trash made";
    const std::string admin_trash = volume_ + "/.Trash";
    // The shared trash of a volume must have the sticky bit, or the trash rules say it is not to
    // be used; hence mode 01777. The user's own part is the subfolder named after the user's
    // number.
    make_dir(admin_trash, 01777);
    add_items(admin_trash + "/" + std::to_string(::getuid()), 4);
    // 1 in the home trash, 2 in the volume's per-user trash and 4 in the shared one. Both kinds of
    // volume trash count side by side, so taking away the home trash gives 6 and then the per-user
    // one 4.
    EXPECT_EQ(counter.count_items(), 7u) << "volume's shared trash made";
    std::filesystem::remove_all(world_.home_trash());
    EXPECT_EQ(counter.count_items(), 6u) << "home trash gone";
    std::filesystem::remove_all(volume_trash_);
    EXPECT_EQ(counter.count_items(), 4u) << "volume trash gone";
    add_items(world_.home_trash(), 2);
    expect_fresh(counter, "home trash made again");
}

TEST_P(CountCache, FollowsVolumesComingAndGoing)
{
    auto counter = make_counter();
    expect_fresh(counter, "start");
    const std::string second = world_.add_volume("second", 8, 16, "ext4");
    add_items(second + "/.Trash-" + std::to_string(::getuid()), 6);
    // 3 at home, 2 on the first volume and 6 on the second. With the first volume gone 9 are left,
    // although its folder was not emptied.
    EXPECT_EQ(counter.count_items(), 11u);
    expect_fresh(counter, "mounted");
    world_.remove_volume("volume");
    EXPECT_EQ(counter.count_items(), 9u);
    expect_fresh(counter, "first one unmounted");
    // One volume goes and another comes between two counts, so the number of volumes is the same
    // and only the table's content differs. The first volume returns with the arguments used in
    // SetUp and still has its 2 items, so the total is 3 + 2.
    world_.remove_volume("second");
    world_.add_volume("volume", 8, 0, "ext4");
    EXPECT_EQ(counter.count_items(), 5u);
    expect_fresh(counter, "swapped back");
}

INSTANTIATE_TEST_SUITE_P(Ways, CountCache,
                         ::testing::Values(CounterCase{"followed", true, clock_now},
                                           CounterCase{"checked", false, clock_now},
                                           CounterCase{"checked_late", false, late_clock}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountCacheReuse, FollowedFoldersAreReadOnceThenKeptByTheirEvents)
{
    TrashWorld world;
    add_items(world.home_trash(), 4);
    const std::string info = world.home_trash() + "/info";
    trash::TrashCounter counter(world.env());
    EXPECT_EQ(counter.count_items(), 4u);
    // The first count has to read the folder once to learn its names; later changes are applied to
    // that set.
    EXPECT_EQ(counter.last_directory_passes(), 1u);
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(counter.last_directory_passes(), 0u) << "just changed, yet nothing to read";
    write_file(info + "/new.trashinfo", "");
    ASSERT_EQ(::unlink((info + "/item0.trashinfo").c_str()), 0);
    write_file(info + "/other.trashinfo", "");
    // Two files are created and one removed since the last count: 4 + 2 - 1.
    EXPECT_EQ(counter.count_items(), 5u);
    EXPECT_EQ(counter.last_directory_passes(), 0u) << "changes taken from the events";
    // A rename onto a name that is there replaces that entry, from its name alone.
    write_file(world.path("outside.trashinfo"), "");
    std::filesystem::rename(world.path("outside.trashinfo"), info + "/new.trashinfo");
    EXPECT_EQ(counter.count_items(), 5u);
    EXPECT_EQ(counter.last_directory_passes(), 0u);
    // A lost event is a real doubt: the folder is read again.
    std::filesystem::rename(info, world.path("moved-info"));
    // The folder is back under its own name with the same entries, so the number is still 5; what
    // is tested is that the counter reads it again instead of relying on what it knew before the
    // move.
    std::filesystem::rename(world.path("moved-info"), info);
    EXPECT_EQ(counter.count_items(), 5u);
    EXPECT_EQ(counter.last_directory_passes(), 1u);
}

// One followed home trash and one followed volume trash; each row changes
// entries one way, and the count after it must come from the events alone.
struct EntryChange {
    const char* name;
    // Gets the info folders of the home and the volume trash, then a plain folder that belongs to
    // no trash. Being a function pointer, it takes only lambdas without captures.
    void (*change)(const std::string& home_info, const std::string& volume_info, const std::string& outside);
};

void PrintTo(const EntryChange& c, std::ostream* out) { *out << c.name; }

void rename_path(const std::string& from, const std::string& to) { std::filesystem::rename(from, to); }

// Swaps two names in one call (renameat2 with RENAME_EXCHANGE).
void exchange_paths(const std::string& a, const std::string& b)
{
    // Both names must exist, and neither file is lost, unlike in a plain rename, which replaces
    // the target.
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a << " <-> " << b;
}

// Each row starts from item0 to item2 at home and item0 and item1 on the volume, 5 in total.
// Adding one for each arriving name and taking one off for each leaving name is not enough: a file
// from outside that lands on item0 leaves 5, not 6, so the names themselves have to be known.
const EntryChange kEntryChanges[] = {
    {"rename_within_onto_new_name",
     [](const std::string& home, const std::string&, const std::string&) {
         rename_path(home + "/item0.trashinfo", home + "/renamed.trashinfo");
     }},
    {"rename_within_onto_taken_name",
     [](const std::string& home, const std::string&, const std::string&) {
         rename_path(home + "/item0.trashinfo", home + "/item1.trashinfo");
     }},
    {"rename_between_trashes_onto_new_name",
     [](const std::string& home, const std::string& volume, const std::string&) {
         rename_path(home + "/item0.trashinfo", volume + "/moved.trashinfo");
     }},
    {"rename_between_trashes_onto_taken_name",
     [](const std::string& home, const std::string& volume, const std::string&) {
         // The volume loses item1 and the home trash gains no name, as item2 was there already, so
         // the total falls to 4.
         rename_path(volume + "/item1.trashinfo", home + "/item2.trashinfo");
     }},
    {"rename_in_from_outside_onto_new_name",
     [](const std::string& home, const std::string&, const std::string& outside) {
         write_file(outside + "/in.trashinfo", "");
         rename_path(outside + "/in.trashinfo", home + "/in.trashinfo");
     }},
    {"rename_in_from_outside_onto_taken_name",
     [](const std::string& home, const std::string&, const std::string& outside) {
         write_file(outside + "/in.trashinfo", "");
         rename_path(outside + "/in.trashinfo", home + "/item0.trashinfo");
     }},
    {"rename_out_to_outside",
     [](const std::string& home, const std::string&, const std::string& outside) {
         rename_path(home + "/item1.trashinfo", outside + "/out.trashinfo");
     }},
    {"rename_uncounted_name_onto_taken_name",
     [](const std::string& home, const std::string&, const std::string&) {
         // A name that ends in .part is not counted, so it adds nothing when created; when it then
         // takes the place of item0, that name is still there and the total stays 5.
         write_file(home + "/item0.trashinfo.part", "");
         rename_path(home + "/item0.trashinfo.part", home + "/item0.trashinfo");
     }},
    {"rename_out_of_the_count_and_back",
     [](const std::string& home, const std::string&, const std::string&) {
         rename_path(home + "/item2.trashinfo", home + "/item2.trashinfo.old");
         rename_path(home + "/item2.trashinfo.old", home + "/item2.trashinfo");
     }},
    {"remove_then_rename_onto_the_freed_name",
     [](const std::string& home, const std::string&, const std::string&) {
         std::filesystem::remove(home + "/item1.trashinfo");
         rename_path(home + "/item0.trashinfo", home + "/item1.trashinfo");
     }},
    {"exchange_two_names",
     [](const std::string& home, const std::string&, const std::string&) {
         exchange_paths(home + "/item0.trashinfo", home + "/item1.trashinfo");
     }},
    {"exchange_two_names_between_trashes",
     [](const std::string& home, const std::string& volume, const std::string&) {
         exchange_paths(home + "/item0.trashinfo", volume + "/item1.trashinfo");
     }},
    {"exchange_with_an_uncounted_name",
     [](const std::string& home, const std::string&, const std::string&) {
         write_file(home + "/item0.trashinfo.part", "");
         exchange_paths(home + "/item0.trashinfo", home + "/item0.trashinfo.part");
     }},
    {"exchange_with_a_file_outside",
     [](const std::string& home, const std::string&, const std::string& outside) {
         write_file(outside + "/other.trashinfo", "");
         exchange_paths(home + "/item2.trashinfo", outside + "/other.trashinfo");
     }},
    {"rename_onto_taken_name_and_back",
     [](const std::string& home, const std::string&, const std::string&) {
         // The first rename destroys the old item1, and the second only moves the survivor back,
         // so item0 and item2 are left at home and the total is 4. Going back does not undo the
         // loss.
         rename_path(home + "/item0.trashinfo", home + "/item1.trashinfo");
         rename_path(home + "/item1.trashinfo", home + "/item0.trashinfo");
     }},
    {"swap_two_names_through_a_third",
     [](const std::string& home, const std::string&, const std::string&) {
         // Nothing is overwritten, as each target name has been freed by the step before; the
         // total stays 5. The order of the three renames matters for that.
         rename_path(home + "/item0.trashinfo", home + "/swap.trashinfo");
         rename_path(home + "/item1.trashinfo", home + "/item0.trashinfo");
         rename_path(home + "/swap.trashinfo", home + "/item1.trashinfo");
     }},
};

class FollowedEntryChange : public ::testing::TestWithParam<EntryChange> {};

TEST_P(FollowedEntryChange, IsCountedFromItsEventsAlone)
{
    TrashWorld world;
    const std::string volume_trash = world.add_volume("volume", 8, 0, "ext4") + "/.Trash-" + std::to_string(::getuid());
    add_items(world.home_trash(), 3);
    add_items(volume_trash, 2);
    make_dir(world.path("outside"));
    trash::TrashCounter counter(world.env());
    // This count is part of the set-up: it reads the folders and starts following them. Without it
    // the count after the change would have to read them, and the check for no passes would fail.
    ASSERT_EQ(counter.count_items(), 5u);
    GetParam().change(world.home_trash() + "/info", volume_trash + "/info", world.path("outside"));
    EXPECT_EQ(counter.count_items(), fresh_count(world.env()));
    EXPECT_EQ(counter.last_directory_passes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowedEntryChange, ::testing::ValuesIn(kEntryChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Each program's way of trashing, counted between every two of its system
// calls, costs no pass.
class PeerTrashingCount : public ::testing::TestWithParam<trash_count_test::PeerWay> {};

TEST_P(PeerTrashingCount, FollowsEveryStepFromItsEvents)
{
    TrashWorld world;
    add_items(world.home_trash(), 3);
    make_dir(world.path("outside"));
    trash::TrashCounter counter(world.env());
    ASSERT_EQ(counter.count_items(), 3u);
    for (const char* item : {"file", "folder"}) {
        const std::string path = world.path("outside/") + item;
        if (std::string(item) == "folder")
            make_dir(path);
        else
            write_file(path, "x");
        trash_count_test::PeerTrashing trashing(GetParam(), world.home_trash(), path, item);
        while (!trashing.done()) {
            const std::string what = trashing.step();
            // Checked after each single step, so a state halfway through a trashing must be
            // counted right too, not just the end result.
            EXPECT_EQ(counter.count_items(), fresh_count(world.env())) << what;
            EXPECT_EQ(counter.last_directory_passes(), 0u) << what;
        }
    }
    EXPECT_EQ(counter.count_items(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Ways, PeerTrashingCount, ::testing::ValuesIn(trash_count_test::all_peer_ways()),
                         [](const auto& info) {
                             std::string name = trash_count_test::peer_way_name(info.param);
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterized tests, so the dashes have to go.
                             std::erase(name, '-');
                             return name;
                         });

// Changes made while a followed folder is read, before or after the pass
// reaches them: the count after the pass is right, and the next one reads
// nothing.
struct DuringPass {
    const char* name;
    bool before_reading;
};

void PrintTo(const DuringPass& c, std::ostream* out) { *out << c.name; }

class ChangeDuringPass : public ::testing::TestWithParam<DuringPass> {};

TEST_P(ChangeDuringPass, IsTakenFromItsEventsAfterThePass)
{
    TrashWorld world;
    add_items(world.home_trash(), 4);
    const std::string info = world.home_trash() + "/info";
    // Starting from item0 to item3: created makes 5, removing item0 makes 4, item1 landing on
    // item2 makes 3, the exchange keeps 3, and the item trashed the GLib way makes 4. The end
    // total equals the first, so the comparison by names matters as much as the number.
    const auto change = [&] {
        write_file(info + "/created.trashinfo", "");
        std::filesystem::remove(info + "/item0.trashinfo");
        rename_path(info + "/item1.trashinfo", info + "/item2.trashinfo");
        exchange_paths(info + "/item2.trashinfo", info + "/item3.trashinfo");
        trash_count_test::PeerTrashing glib(trash_count_test::PeerWay::Glib, world.home_trash(), world.path("g"), "g");
        write_file(world.path("g"), "g");
        glib.finish();
    };
    bool changed = false;
    trash::TrashCounterHooks hooks;
    hooks.count_dir = [&](const std::string& dir, trash::NameSet* names) {
        // Worked out before either branch, because the first one sets changed. The change is made
        // once only, and only in a pass that collects names, which is what following a folder
        // needs.
        const bool now = !changed && names;
        if (now && GetParam().before_reading) {
            changed = true;
            change();
        }
        const std::uint64_t count = trash::count_trashinfo_entries(dir, names);
        if (now && !GetParam().before_reading) {
            changed = true;
            change();
        }
        return count;
    };
    trash::TrashCounter counter(world.env(), hooks);
    // The value is not checked here, since the folder changes while it is being read. The next
    // count has to put it right from the events.
    counter.count_items();
    // Makes sure the hook was reached with a set of names; otherwise nothing was changed and the
    // checks below would prove little.
    ASSERT_TRUE(changed);
    EXPECT_EQ(counter.count_items(), fresh_count(world.env()));
    EXPECT_EQ(counter.last_directory_passes(), 0u);
    EXPECT_EQ(counter.count_items(), 4u);
}

INSTANTIATE_TEST_SUITE_P(When, ChangeDuringPass,
                         ::testing::Values(DuringPass{"before_reading", true}, DuringPass{"after_reading", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountCacheReuse, CheckedFoldersAreReadOnlyWhenChangedAndOnceMoreWhenTheirStampsMayHideAChange)
{
    TrashWorld world;
    add_items(world.home_trash(), 4);
    trash::TrashCounterHooks hooks;
    hooks.follow_changes = false;
    std::time_t ahead = 0;  // seconds the counter's clock runs ahead
    // Captures ahead by reference, so raising it later moves the clock of a counter that is
    // already built. The variable is declared before the counter and so outlives it.
    hooks.clock = [&] {
        std::timespec now = clock_now();
        now.tv_sec += ahead;
        return now;
    };
    trash::TrashCounter counter(world.env(), hooks);
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(counter.last_directory_passes(), 1u);
    // Just changed when read: the stamps cannot be trusted yet, and the
    // folder is read once more when they can, not at every count before.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(counter.count_items(), 4u);
        EXPECT_EQ(counter.last_directory_passes(), 0u) << "before the second is over";
    }
    // Moves the clock on without waiting. The folder no longer looks recently changed, so one more
    // pass settles the doubt, and the next count reads nothing.
    ahead = 10;
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(counter.last_directory_passes(), 1u) << "the one re-check";
    EXPECT_EQ(counter.count_items(), 4u);
    EXPECT_EQ(counter.last_directory_passes(), 0u);
    write_file(world.home_trash() + "/info/new.trashinfo", "");
    EXPECT_EQ(counter.count_items(), 5u);
    // The clock still runs ten seconds ahead, so even this new change looks old when it is read.
    // One pass is enough, and no re-check follows.
    EXPECT_EQ(counter.last_directory_passes(), 1u);
    EXPECT_EQ(counter.count_items(), 5u);
    EXPECT_EQ(counter.last_directory_passes(), 0u);
}

// Runs a command, for mkfs and mount in a test that needs a real volume.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(CountCacheSystemTable, FollowsARealMountAndUnmount)
{
    TrashWorld world;
    trash::TrashEnvironment env = world.env();
    // The machine's real mount table, so trashes on its other volumes may count too. That is why
    // the checks below are relative to the first count and not fixed numbers.
    env.mountinfo_path = "/proc/self/mountinfo";
    add_items(world.home_trash(), 2);
    const std::string image = world.path("volume.img");
    const std::string point = world.path("mnt");
    make_dir(point);
    // The image is an ordinary file and not a block device, so mkfs.ext4 needs -F to go ahead
    // without asking.
    if (!run("truncate -s 16M " + image) || !run("mkfs.ext4 -q -F " + image))
        GTEST_SKIP() << "mkfs.ext4 is not available";

    trash::TrashCounter counter(env);
    const std::uint64_t before = counter.count_items();
    EXPECT_EQ(before, fresh_count(env));
    if (!run("mount -o loop " + image + " " + point))
        GTEST_SKIP() << "cannot loop-mount an image here (needs root)";
    add_items(point + "/.Trash-" + std::to_string(::getuid()), 3);
    // Both numbers are taken while the volume is mounted and compared only after it is unmounted,
    // so that no check stands between the mount and its removal.
    const std::uint64_t mounted = counter.count_items();
    const std::uint64_t mounted_fresh = fresh_count(env);
    const bool unmounted = run("umount " + point);
    EXPECT_EQ(mounted, before + 3);
    EXPECT_EQ(mounted, mounted_fresh);
    // A busy volume cannot be unmounted, so this also shows that the counter keeps nothing open
    // there that would hold it. The last check makes sense only once the volume is gone.
    ASSERT_TRUE(unmounted);
    EXPECT_EQ(counter.count_items(), before);
}

}  // namespace
