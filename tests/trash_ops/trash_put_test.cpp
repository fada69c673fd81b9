// Moving items into the trash: the info file, names, safety rules, volume
// trashes, and what trash-cli makes of the result.
#include "trash/linux/trash_put.h"
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_choice.h"

#include "tests/trash_ops/installed_peer.h"
#include "tests/trash_ops/tool_runner.h"
#include "tests/trash_ops/trash_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <csignal>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using trash::TrashOutcome;
using trash::TrashPutter;
using testing_support::read_file;
using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::checksums_under;
using trash_ops_testing::installed;
using trash_ops_testing::mounts_are_private;
using trash_ops_testing::names_in;
using trash_ops_testing::run_tool;
using trash_ops_testing::ScratchVolume;
using trash_ops_testing::set_immutable;
using trash_ops_testing::TrashFixture;

using Names = std::vector<std::string>;

// Encoding goes byte by byte and knows nothing of escapes already present: the percent sign of
// "%41" becomes "%25", giving "%2541", so decoding once returns the original name.
TEST(EncodeTrashPath, KeepsUnreservedAndSlashEncodesEverythingElse)
{
    // The two bytes of the UTF-8 letter give two escapes, and the lone 0xFF, which is not valid
    // UTF-8, is escaped in the same way instead of being rejected.
    const struct {
        std::string raw;
        std::string encoded;
    } cases[] = {
        {"/home/u/plain-name_1.txt", "/home/u/plain-name_1.txt"},
        {"/a b", "/a%20b"},
        {"/100%", "/100%25"},
        {"/x#y?z&w=v+u;t:s@r,$", "/x%23y%3Fz%26w%3Dv%2Bu%3Bt%3As%40r%2C%24"},
        {"/line\nbreak\ttab", "/line%0Abreak%09tab"},
        {"/\xC3\xBC\xFF", "/%C3%BC%FF"},
        {"/-_.!~*'()", "/-_.!~*'()"},
        {"relative/%41", "relative/%2541"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trash::encode_trash_path(c.raw), c.encoded) << c.raw;
}

TEST(FormatDeletionDate, IsLocalTimeWithDashesAndColons)
{
    std::tm local {};
    // The tm fields count years from 1900 and months from 0, so month 1 with day 29 is the leap
    // day of 2024. The single-digit hour, minute and second show that each is padded to two
    // digits.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 29;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 9;
    // A negative value lets mktime work out whether summer time applies, so the expected text
    // holds in whatever time zone the test runs.
    local.tm_isdst = -1;
    EXPECT_EQ(trash::format_deletion_date(std::mktime(&local)), "2024-02-29T07:05:09");
}

// Which trashes an item may go to, from facts alone: no mounts needed.
TEST(ChooseTarget, HomeTrashOnItsFileSystemElseTheVolumeTrashesInOrder)
{
    using trash::TrashCheck;
    using Candidates = std::vector<trash::TrashCandidate>;
    // Builds the facts for one item with the home trash on another device, since
    // on_home_trash_device is not set here. An empty top stands for an item with no known volume.
    const auto facts = [](std::string item, std::string top, bool top_matches, bool admin) {
        trash::TrashFacts f;
        f.item = std::move(item);
        f.home_trash = "/home/u/.local/share/Trash";
        // This has to be read before top is moved from on the next line, or it could see an empty
        // string.
        f.has_volume = !top.empty();
        f.top_dir = std::move(top);
        f.top_dir_on_item_device = top_matches;
        f.admin_trash_exists = admin;
        return f;
    };
    // The order counts, because the vectors are compared element by element: the shared .Trash
    // folder comes first and the user's own folder is the next choice.
    const Candidates both {{"/vol/.Trash/1000", TrashCheck::TopTrashDirCheck},
                           {"/vol/.Trash-1000", TrashCheck::CreateIfMissing}};
    // The root volume row guards against a doubled slash: joining "/" and ".Trash" must give
    // "/.Trash", not "//.Trash". The "/volume/a" row needs a comparison by whole path components,
    // as "/vol" is a plain text prefix of it.
    const struct {
        const char* name;
        trash::TrashFacts facts;
        Candidates expected;
    } cases[] = {
        {"no .Trash", facts("/vol/a/b", "/vol", true, false), {{"/vol/.Trash-1000", TrashCheck::CreateIfMissing}}},
        {"with .Trash", facts("/vol/a", "/vol", true, true), both},
        {"the top itself", facts("/vol", "/vol", true, true), both},
        {"root volume", facts("/srv/x", "/", true, true),
         {{"/.Trash/1000", TrashCheck::TopTrashDirCheck}, {"/.Trash-1000", TrashCheck::CreateIfMissing}}},
        {"no volume", facts("/vol/a", "", true, true), {}},
        {"top on another file system", facts("/vol/a", "/vol", false, true), {}},
        {"a name that only starts like the top", facts("/volume/a", "/vol", true, true), {}},
        {"a network volume, whose trashes are not counted", facts("/net/a", "/net", true, true), {}},
    };
    trash::TrashEnvironment env;
    env.home = "/home/u";
    env.uid = 1000;
    using trash::VolumeKind;
    // The places come from the environment and the mount list together. "/net" is in that list as
    // a network mount, and its row above expects no candidate even though its facts look like
    // those of a usable volume.
    const std::vector<trash::TrashPlace> places = trash::trash_places(
        env, {{"/", "ext4", 8, 1, VolumeKind::Disk}, {"/net", "nfs4", 0, 50, VolumeKind::Network},
              {"/vol", "ext4", 8, 2, VolumeKind::Disk}});
    for (const auto& c : cases)
        EXPECT_EQ(trash::choose_target(c.facts, places), c.expected) << c.name;

    // These are the facts of the "with .Trash" row, which gives two volume candidates. Setting the
    // device flag alone must replace both with the home trash, so a volume trash is not even a
    // second choice.
    auto home = facts("/vol/a", "/vol", true, true);
    home.on_home_trash_device = true;
    EXPECT_EQ(trash::choose_target(home, places), (Candidates {{"/home/u/.local/share/Trash", TrashCheck::HomeTrash}}));
}

class TrashPut : public TrashFixture {};

// Names that other tools get wrong when Path= is not encoded properly.
class TrashPutInterop : public TrashFixture, public ::testing::WithParamInterface<std::string> {};

// Checks one name from three sides: the text of the info file, the path that trash-list prints,
// and the file that trash-restore puts back. An encoding error that our own code would read back
// happily still shows up in the other program.
TEST_P(TrashPutInterop, TrashCliListsTheExactPathAndRestoresTheBytes)
{
    ASSERT_TRUE(installed("trash-list"));
    ASSERT_TRUE(installed("trash-restore"));
    const std::string name = GetParam();
    // The length of 3 is given because the literal starts with a zero byte, at which a plain C
    // string would end. These bytes show that contents are kept as binary data.
    const std::string contents = "contents of " + name + std::string("\0\x01\xff", 3);
    const std::string path = make_file(name, contents);

    TrashPutter putter(env_);
    const auto result = putter.trash(path);
    ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
    EXPECT_FALSE(exists_no_follow(path));
    EXPECT_EQ(result.trashed_as, home_trash() + "/files/" + name);
    const std::string info = read_file(result.info_file);
    // The fixed part is compared as text and just the date goes through a pattern, so special
    // characters in the path need no escaping for the regex. For "line\nbreak" the encoded path
    // keeps Path= on one line.
    const std::string head = "[Trash Info]\nPath=" + trash::encode_trash_path(path) + "\nDeletionDate=";
    ASSERT_EQ(info.substr(0, head.size()), head);
    // regex_match has to cover the whole remainder, so anything after the date's newline fails the
    // test.
    EXPECT_TRUE(std::regex_match(info.substr(head.size()), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n)"))) << info;

    const std::string listed = trash_list();
    // The space in front ties the match to the start of the path column, after the date. For the
    // name with a newline, the listing must contain the real newline again.
    EXPECT_NE(listed.find(" " + path), std::string::npos) << listed;

    // The tool asks which item to restore; index 0 is the one item in this trash.
    const auto restored = run_tool({"trash-restore", work_}, tool_env(), "0\n", work_);
    ASSERT_TRUE(exists_no_follow(path)) << restored.out;
    EXPECT_EQ(read_file(path), contents);
    // Restoring must also use up the info file, which shows that the tool matched it with the
    // item.
    EXPECT_EQ(names_in(home_trash() + "/info"), Names {});
}

INSTANTIATE_TEST_SUITE_P(Names, TrashPutInterop,
                         ::testing::Values("with space.txt", "100% sure %41.txt", "hash#tag", "\xC3\xBCnic\xC3\xB8" "de.txt",
                                           "line\nbreak"));

// A name is free only when neither files/ nor info/ has it. "a" is taken by the orphan and "a.2"
// by the stray info file, so the two new items become "a.3" and "a.4".
TEST_F(TrashPut, SameNameTwiceKeepsBothAndNothingInTheTrashIsOverwritten)
{
    // An orphan in files/ and a stray info file hold two names already.
    TrashPutter putter(env_);
    // The first drop creates the trash folders, so that the two obstacles can be written straight
    // into them.
    ASSERT_EQ(putter.trash(make_file("warm-up", "x")).outcome, TrashOutcome::Trashed);
    write_file(home_trash() + "/files/a", "orphan");
    write_file(home_trash() + "/info/a.2.trashinfo", "[Trash Info]\nPath=/elsewhere\n");

    // The second make_file can use the name "a" again because the first file has already been
    // moved away.
    const auto first = putter.trash(make_file("a", "first"));
    const auto second = putter.trash(make_file("a", "second"));
    ASSERT_EQ(first.outcome, TrashOutcome::Trashed) << first.message;
    ASSERT_EQ(second.outcome, TrashOutcome::Trashed) << second.message;
    EXPECT_EQ(first.trashed_as, home_trash() + "/files/a.3");
    EXPECT_EQ(second.trashed_as, home_trash() + "/files/a.4");
    EXPECT_EQ(read_file(home_trash() + "/files/a"), "orphan");
    EXPECT_EQ(read_file(home_trash() + "/info/a.2.trashinfo"), "[Trash Info]\nPath=/elsewhere\n");
    EXPECT_EQ(read_file(first.trashed_as), "first");
    EXPECT_EQ(read_file(second.trashed_as), "second");
    // Every info file has its item, and the orphan got none.
    EXPECT_EQ(names_in(home_trash() + "/info"),
              (Names {"a.2.trashinfo", "a.3.trashinfo", "a.4.trashinfo", "warm-up.trashinfo"}));
    ASSERT_TRUE(installed("trash-list"));
    const std::string listed = trash_list();
    // One line is expected for each of the four info files, including the stray one that has no
    // date and no item. The orphan has no info file and so adds no line.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 4) << listed;
}

// A writer killed at any moment leaves only whole info files: an empty or
// cut one would be a parse error in every program that lists the trash.
TEST_F(TrashPut, AWriterKilledAtAnyMomentLeavesOnlyWholeInfoFiles)
{
    // A file cut at any point fails this pattern, as the last newline is part of it. The path may
    // hold no raw newline, since the encoder turns one into "%0A".
    const std::regex whole("\\[Trash Info\\]\nPath=/[^\n]+\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> kill_after_us(0, 20000);
    // The trials share one trash, and their items are named "0", "1" and so on in each folder.
    // Later trials therefore also meet names left by earlier, killed ones.
    for (int trial = 0; trial < 40; ++trial) {
        // Runs of a few items flush each info file; longer runs flush them together.
        const int items = trial % 4 == 0 ? 6 : 400;
        const std::string folder = "t" + std::to_string(trial);
        ::mkdir((work_ + "/" + folder).c_str(), 0700);
        std::vector<std::string> paths;
        for (int i = 0; i < items; ++i)
            paths.push_back(make_file(folder + "/" + std::to_string(i), "x"));
        // The child sends one byte when its putter is ready. The parent waits for it, so the
        // random delay starts near the first move and is not spent on starting the process.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        // The child leaves through _exit, so it does not return into the test framework and run
        // the checks and cleanup of its parent as well.
        if (child == 0) {
            TrashPutter putter(env_);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            putter.trash_all(paths);
            ::_exit(0);
        }
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // The delay is between 0 and 20 milliseconds. A child that is already done by then does no
        // harm, as its info files must be whole too.
        std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    const std::string info = home_trash() + "/info";
    // One pass after the loop is enough, because nothing is removed between trials and the folder
    // holds what all 40 of them left.
    for (const std::string& name : names_in(info)) {
        // Files without the ending are not read as info files, so the format does not apply to
        // them.
        if (!name.ends_with(".trashinfo"))
            continue;
        const std::string text = read_file(info + "/" + name);
        EXPECT_TRUE(std::regex_match(text, whole)) << name << ": \"" << text << "\"";
    }
    ASSERT_TRUE(installed("trash-list"));
    const std::string listed = trash_list();
    // trash-list can also look at trashes on other mounted volumes. Naming this info folder keeps
    // a broken file elsewhere on the machine from failing the test.
    EXPECT_EQ(listed.find("Parse Error: " + info), std::string::npos) << listed;
}

// A drop of thousands of files killed at any moment leaves at most one info
// file without its item (an item that every peer lists and cannot find), and
// loses no original: each is where it was or in the trash.
TEST_F(TrashPut, AKilledLargeDropLeavesAtMostOneInfoFileWithoutItsItem)
{
    // The count is high so that a drop lasts long enough for the kill to land in the middle of it.
    constexpr int kItems = 3000;
    // The bound does not grow with the number of items: it allows for one item caught between
    // getting its info name and being moved, and not for a whole batch of names given out ahead.
    constexpr std::size_t kMostWithoutItem = 1;
    std::mt19937 random(std::random_device {}());
    std::chrono::microseconds whole_drop {0};
    std::chrono::microseconds killed_after {0};
    // Trial 0 is not killed: it times a whole drop, so that the kills of the
    // others fall at random moments anywhere within one.
    for (int trial = 0; trial < 6; ++trial) {
        const std::string folder = "k" + std::to_string(trial);
        ::mkdir((work_ + "/" + folder).c_str(), 0700);
        std::vector<std::string> paths;
        for (int i = 0; i < kItems; ++i)
            paths.push_back(make_file(folder + "/" + std::to_string(i), std::to_string(i)));
        // Each trial has a data folder of its own, so the counts are not mixed up with leftovers.
        // It also means that item "7" lands as files/7 with no number added, which the checks
        // below rely on.
        trash::TrashEnvironment env = env_;
        env.xdg_data_home = tmp_ / ("data" + std::to_string(trial));
        ::mkdir(env.xdg_data_home.c_str(), 0700);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            TrashPutter putter(env);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            putter.trash_all(paths);
            ::_exit(0);
        }
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        // The clock starts at the child's ready byte in both kinds of trial, so the measured
        // length and the kill times have the same zero point.
        const auto started = std::chrono::steady_clock::now();
        ::close(ready[0]);
        ::close(ready[1]);
        if (trial == 0) {
            ::waitpid(child, nullptr, 0);
            whole_drop = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        } else {
            // The delay is drawn from 0 up to the measured length. If trial 0 took 90000
            // microseconds, a kill can fall anywhere from 0 to 90000.
            killed_after = std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, whole_drop.count())(random));
            // Waiting for a point in time, not for a duration, leaves out the time spent closing
            // the pipe and drawing the number.
            std::this_thread::sleep_until(started + killed_after);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        const std::string trash = env.xdg_data_home + "/Trash";
        // A very early kill may come before these folders exist. names_in then returns nothing,
        // the count below is 0, and each item must still be at its old place.
        const Names files = names_in(trash + "/files");
        std::size_t without_item = 0;
        // The ending ".trashinfo" has 10 characters, so "42.trashinfo" is looked up as "42". The
        // binary search is valid because names_in returns its names sorted.
        for (const std::string& name : names_in(trash + "/info"))
            if (name.ends_with(".trashinfo") &&
                !std::binary_search(files.begin(), files.end(), name.substr(0, name.size() - 10)))
                ++without_item;
        EXPECT_LE(without_item, kMostWithoutItem) << "killed after " << killed_after.count() << " us of a drop of "
                                                  << whole_drop.count() << " us";
        // The contents of each file are its own number, so this finds lost items and also items
        // whose contents ended up under another name.
        for (int i = 0; i < kItems; ++i) {
            const std::string name = std::to_string(i);
            const std::string where = exists_no_follow(paths[i]) ? paths[i] : trash + "/files/" + name;
            ASSERT_TRUE(exists_no_follow(where)) << "lost: " << paths[i];
            EXPECT_EQ(read_file(where), name) << where;
            // An item in the trash must have its info file, whatever the moment of the kill. This
            // holds only if the info file gets its name before the item is moved; the other order
            // could leave an item that cannot be restored.
            if (where != paths[i]) {
                EXPECT_TRUE(exists_no_follow(trash + "/info/" + name + ".trashinfo")) << name;
            }
        }
    }
}

// A file name may have 255 bytes, and ".trashinfo" takes 10 of them, which leaves 245 for the
// item's name. The second item also needs ".2", so its name is cut to 243 characters before the
// number is added.
TEST_F(TrashPut, LongNamesAreShortenedToFitTheInfoFile)
{
    const std::string name(250, 'n');
    const auto first = TrashPutter(env_).trash(make_file(name, "1"));
    const auto second = TrashPutter(env_).trash(make_file(name, "2"));
    ASSERT_EQ(first.outcome, TrashOutcome::Trashed) << first.message;
    ASSERT_EQ(second.outcome, TrashOutcome::Trashed) << second.message;
    EXPECT_EQ(first.trashed_as, home_trash() + "/files/" + std::string(245, 'n'));
    EXPECT_EQ(second.trashed_as, home_trash() + "/files/" + std::string(243, 'n') + ".2");
    // Just the name inside the trash is cut: Path= keeps all 250 characters, so a restore gives
    // back the full name.
    EXPECT_NE(read_file(first.info_file).find("Path=" + work_ + "/" + name + "\n"), std::string::npos);
}

TEST_F(TrashPut, FailedRenameLeavesNoInfoFile)
{
    const std::string folder = work_ + "/locked";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/item";
    write_file(path, "stays");
    TrashPutter putter(env_);
    // With the folders already in place, the failure below can only concern this item, and the
    // final lists have a known starting state.
    ASSERT_EQ(putter.trash(make_file("first", "")).outcome, TrashOutcome::Trashed);  // the trash exists
    // Entries cannot be removed from an immutable folder, not even by root, so the rename fails
    // where plain permission bits would not stop a test run as root.
    if (!set_immutable(folder, true))
        GTEST_SKIP() << "chattr +i is not available here";
    const auto result = putter.trash(path);
    // The flag is cleared before any check, as the temporary folder could not be deleted while it
    // is set.
    set_immutable(folder, false);
    EXPECT_EQ(result.outcome, TrashOutcome::Failed);
    // The error must be that of the failed move, and not one from taking the info file back
    // afterwards.
    EXPECT_EQ(result.error, EPERM);
    EXPECT_EQ(read_file(path), "stays");
    // The info file is written before the move, so a failed move has to remove it again. Otherwise
    // the trash would list an item that was never there.
    EXPECT_EQ(names_in(home_trash() + "/info"), Names {"first.trashinfo"});
    EXPECT_EQ(names_in(home_trash() + "/files"), Names {"first"});
}

TEST_F(TrashPut, SymlinkToAFolderIsTrashedAsTheLink)
{
    const std::string folder = work_ + "/folder";
    ::mkdir(folder.c_str(), 0700);
    write_file(folder + "/inside", "kept");
    const std::string link = work_ + "/link";
    // The link points at a folder with a file in it, so following it by mistake would show as a
    // moved folder or a lost file.
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    // A trailing slash must not make it the folder.
    const auto result = TrashPutter(env_).trash(link + "/");
    ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
    // lstat describes the link itself; stat would follow it and report a folder even when the
    // right thing was moved.
    struct stat st {};
    ASSERT_EQ(::lstat(result.trashed_as.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(exists_no_follow(link));
    EXPECT_EQ(read_file(folder + "/inside"), "kept");
    // Path= must end in "/link" without the slash that was passed in.
    EXPECT_NE(read_file(result.info_file).find("Path=" + work_ + "/link\n"), std::string::npos);
}

// Covers a path inside the trash as well as one above it: moving an item of the trash makes no
// sense, and moving a parent folder would carry the trash into itself.
TEST_F(TrashPut, RefusesTheTrashItselfWhatHoldsItAndTheRoot)
{
    TrashPutter putter(env_);
    // This creates the trash and gives the table a real item in it to try again.
    const auto trashed = putter.trash(make_file("in-trash", "x"));
    ASSERT_EQ(trashed.outcome, TrashOutcome::Trashed);
    // "/./.." after the work folder leads to the temporary folder, which holds home and therefore
    // the trash, so the path must be resolved before the rule is applied. A missing file keeps its
    // own error, ENOENT, while the empty path counts as invalid.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"/", EINVAL},
        {home_trash(), EINVAL},
        {home_trash() + "/files", EINVAL},
        {trashed.trashed_as, EINVAL},
        {data_, EINVAL},
        {work_ + "/./..", EINVAL},
        {work_ + "/missing", ENOENT},
        {"", EINVAL},
    };
    for (const auto& c : cases) {
        const auto result = putter.trash(c.path);
        EXPECT_EQ(result.outcome, TrashOutcome::Failed) << c.path;
        EXPECT_EQ(result.error, c.error) << c.path;
        EXPECT_FALSE(result.message.empty()) << c.path;
    }
    // Only the item from the start has an info file, so none of the refusals left one behind.
    EXPECT_EQ(names_in(home_trash() + "/info"), Names {"in-trash.trashinfo"});
    EXPECT_TRUE(exists_no_follow(data_));
}

// A folder that holds the trash is refused before the trash is touched: no
// info file is reserved for it and taken back again, as would happen if the
// kernel's refusal to move a folder into itself were all that stopped it.
// The trash is named through a link, so the rule has to compare the folders
// as they really are, not as they were named.
TEST_F(TrashPut, AFolderThatHoldsTheTrashIsRefusedBeforeTheTrashIsTouched)
{
    const std::string holder = work_ + "/holder";
    ASSERT_EQ(run_tool({"mkdir", "-p", holder + "/data"}).status, 0);
    ASSERT_EQ(::symlink((holder + "/data").c_str(), (work_ + "/data-link").c_str()), 0);
    trash::TrashEnvironment env = env_;
    env.xdg_data_home = work_ + "/data-link";
    TrashPutter putter(env);
    const auto first = putter.trash(make_file("first", "x"));
    ASSERT_EQ(first.outcome, TrashOutcome::Trashed) << first.message;
    const std::string trash = holder + "/data/Trash";
    // The environment names the trash through data-link, but the reported path goes through the
    // real folder, which shows that the link was resolved.
    ASSERT_EQ(first.trashed_as, trash + "/files/first");

    // Without IN_NONBLOCK the read at the end would wait forever in the good case, where there is
    // no event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watches start after the first drop, so its own events are not counted. They record a
    // file that is created and deleted again, which comparing the folder lists before and after
    // would miss.
    for (const std::string& folder : {trash + "/info", trash + "/files"})
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM), 0);
    for (const std::string& item : {holder, holder + "/data"}) {
        const auto result = putter.trash(item);
        EXPECT_EQ(result.outcome, TrashOutcome::Failed) << item;
        // The wording belongs to the rule itself. An error from a failed rename would read
        // differently and would mean that the check came too late.
        EXPECT_NE(result.message.find("holds the trash"), std::string::npos) << item << ": " << result.message;
    }
    char events[4096];
    // With nothing queued, a nonblocking read returns -1; a single event would give a positive
    // size.
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the trash's folders changed";
    ::close(watch);
    EXPECT_EQ(names_in(trash + "/info"), Names {"first.trashinfo"});
    EXPECT_TRUE(exists_no_follow(holder + "/data"));
}

// The mount sits two levels below the item, at holder/inner/mnt, so looking at the item itself or
// its direct children is not enough.
TEST_F(TrashPut, AFolderThatHoldsAMountPointIsRefusedAndNothingMoves)
{
    // Moved into the trash, the mount would go with it, and emptying the
    // trash would reach into the mounted file system.
    if (!mounts_are_private())
        GTEST_SKIP() << "needs root and a mount namespace of the test's own";
    const std::string precious = work_ + "/precious";
    ASSERT_EQ(::mkdir(precious.c_str(), 0700), 0);
    write_file(precious + "/keep.txt", "precious");
    const std::string mount_point = work_ + "/holder/inner/mnt";
    ASSERT_EQ(run_tool({"mkdir", "-p", mount_point}).status, 0);
    write_file(work_ + "/holder/beside", "b");
    // A bind mount shows an existing folder at a second place and can stay on the same file
    // system, so comparing device numbers alone would not reveal it.
    ASSERT_EQ(::mount(precious.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0);
    // Taken with the mount in place, so the comparison also covers the precious file as seen
    // through it.
    const std::string before = checksums_under(work_);

    const auto result = TrashPutter(env_).trash(work_ + "/holder");
    EXPECT_EQ(result.outcome, TrashOutcome::Failed);
    EXPECT_NE(result.message.find("mount point"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(mount_point), std::string::npos) << result.message;
    EXPECT_EQ(checksums_under(work_), before);
    EXPECT_EQ(names_in(home_trash() + "/files"), Names {});
    EXPECT_EQ(names_in(home_trash() + "/info"), Names {});
    // The mount has to go before the temporary folder is deleted, because a mount point cannot be
    // removed. The checks after the mount are EXPECTs, so a failed one still reaches this line.
    EXPECT_EQ(::umount(mount_point.c_str()), 0);
}

// The missing file at index 2 makes 21 paths. It must be reported as a failure in its place and
// must not end the batch.
TEST_F(TrashPut, BatchReportsInOrderAndStopsCleanly)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i)
        paths.push_back(make_file("f" + std::to_string(i), std::to_string(i)));
    paths.insert(paths.begin() + 2, work_ + "/missing");
    std::vector<std::size_t> seen;
    const auto results = TrashPutter(env_).trash_all(paths, [&](std::size_t index, const trash::TrashResult&) {
        seen.push_back(index);
        // The callback runs after an item is dealt with, so returning false at index 6 stops the
        // batch with item 6 already moved. Seven calls are made, and from index 7 on nothing is
        // touched.
        return index < 6;
    });
    ASSERT_EQ(results.size(), paths.size());
    EXPECT_EQ(seen, (std::vector<std::size_t> {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(results[2].outcome, TrashOutcome::Failed);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i == 2)
            continue;
        const bool done = i <= 6;
        // Results are returned for all paths, also after a stop: the rest are marked Skipped, so
        // the caller can match results to paths by index.
        EXPECT_EQ(results[i].outcome, done ? TrashOutcome::Trashed : TrashOutcome::Skipped) << i;
        EXPECT_EQ(exists_no_follow(paths[i]), !done) << i;
    }
    // No info file was left behind for the items that were not moved.
    EXPECT_EQ(names_in(home_trash() + "/info").size(), 6u);
    EXPECT_EQ(names_in(home_trash() + "/files").size(), 6u);
}

// The descriptors this process holds open on files in `folder` that have no
// name there yet (info files written and waiting for their name).
std::vector<std::string> unnamed_files_in(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read is passed over instead of ending the test
        // with an exception.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(folder + "/") && !exists_no_follow(target))
            found.push_back(entry.path().string());
    }
    return found;
}

// A question held open between two moves for longer than an emptying waits
// for items on their way: the items still to come have no info file under a
// name yet, so the emptying cannot take one for a leftover, and each gets its
// name young when its item arrives (the emptier takes an info file whose item
// has not arrived and that is a minute old).
TEST_F(TrashPut, InfoFilesWaitingDuringALongPauseAreNamedYoungWithTheirItem)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(make_file("f" + std::to_string(i), std::to_string(i)));
    const std::string info = home_trash() + "/info";
    const auto results = TrashPutter(env_).trash_all(paths, [&](std::size_t index, const trash::TrashResult& result) {
        if (index == 0) {
            // At the first callback just the item that has arrived has a named info file.
            EXPECT_EQ(names_in(info), Names {"f0.trashinfo"});
            // The pause: the info files still waiting for their name age.
            const auto waiting = unnamed_files_in(info);
            // The other 11 info files are already written and held open, so the pause really does
            // hit files that are waiting.
            EXPECT_EQ(waiting.size(), paths.size() - 1);
            // Setting the times back to twice the age limit replaces a real wait. A file with such
            // a time would count as a leftover if it were visible under a name.
            const std::time_t old = std::time(nullptr) - 2 * trash::kLeftoverInfoAge;
            const timespec times[2] = {{old, 0}, {old, 0}};
            // With flags 0 the call follows the /proc link and changes the times of the open file
            // behind it.
            for (const auto& fd : waiting)
                EXPECT_EQ(::utimensat(AT_FDCWD, fd.c_str(), times, 0), 0) << fd;
            // This empties the trash in the middle of the batch. It takes f0, which has arrived,
            // and must neither fail nor disturb the 11 that are still to come.
            EXPECT_TRUE(trash::empty_trash(trash::list_trash_contents({home_trash()})).empty());
        } else {
            struct stat st {};
            EXPECT_EQ(::stat(result.info_file.c_str(), &st), 0) << result.info_file;
            // The waiting file was made two limits old above, so an age under one limit shows that
            // its time was renewed around the moment it got its name.
            EXPECT_LT(std::time(nullptr) - st.st_mtime, trash::kLeftoverInfoAge) << result.info_file;
        }
        return true;
    });
    // Item 0 is left out because the emptying inside the callback has already deleted it.
    for (std::size_t i = 1; i < paths.size(); ++i) {
        ASSERT_EQ(results[i].outcome, TrashOutcome::Trashed) << i << results[i].message;
        EXPECT_NE(read_file(results[i].info_file).find("Path=" + paths[i] + "\n"), std::string::npos);
    }
    // The expected info names are built from the items, so a missing info file and an extra one
    // both fail. Adding the ending keeps the sort order: "f1." still comes before "f10", since a
    // dot sorts before a digit.
    Names items;
    for (const auto& name : names_in(home_trash() + "/files"))
        items.push_back(name + ".trashinfo");
    EXPECT_EQ(names_in(info), items);
    EXPECT_EQ(items.size(), paths.size() - 1);
}

// A drop into a process that has few descriptors left: the info files that
// wait for their names hold one each, and a batch that runs out of them ends
// early instead of failing its items.
TEST_F(TrashPut, ADropWithFewDescriptorsLeftTrashesEveryItem)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
        paths.push_back(make_file("d" + std::to_string(i), std::to_string(i)));
    // The limit and the used-up descriptors stay in the child, so the test process keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit {64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(2);
        // The putter is made while descriptors are still free, so the shortage affects the drop
        // alone.
        TrashPutter putter(env_);
        // All but 8 of the 64 descriptors are taken.
        const int any = ::open("/dev/null", O_RDONLY);
        // dup takes the lowest free number each time and fails once the limit is reached, so last
        // ends up as the highest open descriptor.
        int last = any;
        for (int fd; (fd = ::dup(any)) >= 0;)
            last = fd;
        // Closing the top 8 frees numbers 56 to 63 when last is 63. For 200 items this is far too
        // few to hold one descriptor each, so the drop has to go in small batches.
        for (int fd = last; fd > last - 8; --fd)
            ::close(fd);
        // The exit code tells the parent what went wrong: 1 for an item that was not trashed, 2
        // when the limit could not be set.
        for (const auto& result : putter.trash_all(paths))
            if (!result.trashed())
                ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Counted in the parent from the folders themselves, so the result does not rest on what the
    // child reported.
    EXPECT_EQ(names_in(home_trash() + "/files").size(), paths.size());
    EXPECT_EQ(names_in(home_trash() + "/info").size(), paths.size());
}

// The same putter is used for both drops, so anything it keeps about the trash folders from the
// first one is out of date when the second begins.
TEST_F(TrashPut, TrashRemovedBetweenDropsIsMadeAgain)
{
    TrashPutter putter(env_);
    ASSERT_EQ(putter.trash(make_file("before", "1")).outcome, TrashOutcome::Trashed);
    std::filesystem::remove_all(home_trash());
    const auto result = putter.trash(make_file("after", "2"));
    ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
    EXPECT_EQ(read_file(home_trash() + "/files/after"), "2");
    // The info file of the first item went with the old trash and must not come back.
    EXPECT_EQ(names_in(home_trash() + "/info"), Names {"after.trashinfo"});
}

TEST_F(TrashPut, RelativePathsAreMadeAbsolute)
{
    make_file("rel", "r");
    char old_cwd[4096];
    // The working folder belongs to the whole process, so it is saved here and put back before the
    // result is checked; a failed check would otherwise leave later tests in a folder that is
    // deleted.
    ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(::chdir(work_.c_str()), 0);
    const auto result = TrashPutter(env_).trash("rel");
    ASSERT_EQ(::chdir(old_cwd), 0);
    ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
    // A relative name in the home trash could not be restored from elsewhere, so Path= has to hold
    // the full path.
    EXPECT_NE(read_file(result.info_file).find("Path=" + work_ + "/rel\n"), std::string::npos);
}

// Items on another file system go to that volume's trash.
class TrashPutVolume : public TrashFixture {
protected:
    // The skip is in SetUp because the framework does not run the test body after it, so the tests
    // can rely on a mounted volume.
    void SetUp() override
    {
        if (!volume_.mounted())
            GTEST_SKIP() << volume_.error();
        top_ = volume_.dir();
        uid_ = std::to_string(::geteuid());
    }
    std::string make_volume_file(const std::string& name, const std::string& text)
    {
        write_file(top_ + "/" + name, text);
        return top_ + "/" + name;
    }
    // Built after the base class has made the temporary folder and destroyed before it, so the
    // volume does not outlive the folder that holds its image.
    ScratchVolume volume_ {tmp_ / "volume.img", tmp_ / "volume"};
    std::string top_;
    std::string uid_;
};

// In a volume trash, Path= is relative to the top of the volume, so the entry stays right when the
// volume is mounted somewhere else.
TEST_F(TrashPutVolume, WithoutAdminTrashUsesTrashUidWithRelativePath)
{
    ::mkdir((top_ + "/sub").c_str(), 0755);
    const std::string path = make_volume_file("sub/v file", "on the volume");
    const auto result = TrashPutter(env_).trash(path);
    ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
    const std::string trash = top_ + "/.Trash-" + uid_;
    EXPECT_EQ(result.trashed_as, trash + "/files/v file");
    struct stat st {};
    ASSERT_EQ(::lstat(trash.c_str(), &st), 0);
    // The mask includes the setuid, setgid and sticky bits, so exactly 0700 is required and no
    // other user can look into the trash.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Starting the search at the newline makes "sub/" the very start of the value, so an absolute
    // path fails.
    EXPECT_NE(read_file(result.info_file).find("\nPath=sub/v%20file\n"), std::string::npos);
    EXPECT_EQ(names_in(home_trash() + "/files"), Names {});
    ASSERT_TRUE(installed("trash-list"));
    const std::string listed = trash_list();
    // trash-list joins the relative path with the volume's top again, so it must print the path
    // the file had before.
    EXPECT_NE(listed.find(" " + path), std::string::npos) << listed;
}

TEST_F(TrashPutVolume, StickyAdminTrashIsUsedAndABadOneIsNot)
{
    // A folder that users share is usable only with the sticky bit, which keeps them from removing
    // each other's folders, and only if it is not a link, which could lead anywhere.
    const struct {
        mode_t mode;
        bool symlink;
        bool used;
    } cases[] = {
        {01777, false, true},
        {0777, false, false},   // no sticky bit
        {01777, true, false},   // a link to a sticky folder
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string admin = top_ + "/.Trash";
        std::filesystem::remove_all(admin);  // a link goes as the link
        // In both branches the mode is set again with chmod, because the umask can take bits away
        // from what mkdir is given.
        if (c.symlink) {
            ::mkdir((top_ + "/real-admin").c_str(), 0777);
            ::chmod((top_ + "/real-admin").c_str(), c.mode);
            ASSERT_EQ(::symlink("real-admin", admin.c_str()), 0);
        } else {
            ::mkdir(admin.c_str(), 0777);
            ::chmod(admin.c_str(), c.mode);
        }
        // Each round has a new name, so no number is added when rounds two and three both land in
        // the same .Trash-uid folder.
        const std::string name = "item" + std::to_string(n++);
        const auto result = TrashPutter(env_).trash(make_volume_file(name, name));
        ASSERT_EQ(result.outcome, TrashOutcome::Trashed) << result.message;
        // A shared folder that fails the check does not make the drop fail: the item goes to the
        // user's own .Trash-uid at the top.
        const std::string expected = c.used ? admin + "/" + uid_ : top_ + "/.Trash-" + uid_;
        EXPECT_EQ(result.trashed_as, expected + "/files/" + name);
        // The path stays relative to the volume's top and not to the trash folder, even though
        // .Trash/uid lies one level deeper than .Trash-uid.
        EXPECT_NE(read_file(result.info_file).find("\nPath=" + name + "\n"), std::string::npos);
    }
}

TEST_F(TrashPutVolume, ReadOnlyVolumeHasNoTrashAndTheItemStays)
{
    const std::string path = make_volume_file("keep", "kept");
    // Only the mount is changed, after the file has been written, so the item exists but neither a
    // trash folder nor a move is possible. The volume is made writable again before the checks.
    if (::mount(nullptr, top_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "the scratch volume cannot be made read-only";
    const auto result = TrashPutter(env_).trash(path);
    ::mount(nullptr, top_.c_str(), nullptr, MS_REMOUNT, nullptr);
    // NoTrashHere is kept apart from Failed because it means that the volume cannot have a trash,
    // not that this one attempt went wrong.
    EXPECT_EQ(result.outcome, TrashOutcome::NoTrashHere) << result.message;
    EXPECT_EQ(read_file(path), "kept");
    EXPECT_FALSE(exists_no_follow(top_ + "/.Trash-" + uid_));
}

TEST_F(TrashPutVolume, TheVolumeTopAndItsTrashFoldersAreRefused)
{
    ::mkdir((top_ + "/.Trash").c_str(), 01777);
    ::chmod((top_ + "/.Trash").c_str(), 01777);
    ::mkdir((top_ + "/.Trash-" + uid_).c_str(), 0700);
    TrashPutter putter(env_);
    // Both trash folders exist before the calls, so the refusals concern real folders and not
    // missing paths. The volume's top has to be refused as well, since it holds them.
    for (const auto& path : {top_, top_ + "/.Trash", top_ + "/.Trash-" + uid_}) {
        const auto result = putter.trash(path);
        EXPECT_EQ(result.outcome, TrashOutcome::Failed) << path;
        EXPECT_TRUE(exists_no_follow(path)) << path;
    }
}

// Runs `body` in a child process with mounts of its own (as `unshare -m`
// does), so that what it mounts is seen by nobody else; returns what `body`
// returned, or why it could not run.
std::string in_private_mounts(const std::function<std::string()>& body)
{
    int out[2];
    if (::pipe(out) != 0)
        return "skip: pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string text;
        // A new mount namespace alone is not enough: mounts under a shared root would still be
        // passed on to the original one. Making the whole tree private stops that, and it must
        // happen before the body mounts anything.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            text = "skip: no mount namespace of its own (needs root)";
        else
            text = body();
        [[maybe_unused]] const ssize_t n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[1024];
    ssize_t n;
    // The parent has closed its own writing end, so the loop ends when the child exits. Reading
    // comes before waiting, because a child with a report larger than the pipe's buffer would
    // otherwise block while the parent waits for it.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// Fills the file system that holds `dir` to the last block.
void fill_up(const std::string& dir)
{
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(65536, 'x');
    // Large blocks fill the space quickly and stop when a write fails; the 512-byte writes then
    // use up what was too small for a whole block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const std::string small(512, 'x');
    while (::write(fd, small.data(), small.size()) > 0) {
    }
    ::close(fd);
    // Empty files need no data blocks, so they can still be created on a full disk. Using up the
    // inodes as well stops a new folder or info file from being started at all.
    for (int i = 0;; ++i) {  // and every inode
        const int more = ::open((dir + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (more < 0)
            break;
        ::close(more);
    }
}

// One way in which a volume cannot take the item, with the outcome and the exact message expected
// for it.
struct NoTrashCase {
    const char* name;
    // Prepares the mounted volume `top` holding `item`; returns the uid to
    // trash as (0 stays root).
    std::function<uid_t(const std::string& top, const std::string& item)> prepare;
    TrashOutcome outcome;
    std::string message;
};

// Gives the test framework a readable name for the case in its messages instead of the bytes of
// the struct.
void PrintTo(const NoTrashCase& c, std::ostream* out) { *out << c.name; }

constexpr uid_t kNobody = 65534;

// The outcome decides what a user may be offered: Failed keeps the item and nothing more, while
// NoTrashHere allows deleting for good.
const NoTrashCase kNoTrashCases[] = {
    // A full disk passes: the item stays, with the cause, and no deletion for
    // good is offered.
    {"FullDisk", [](const std::string& top, const std::string&) { fill_up(top); return uid_t{0}; },
     TrashOutcome::Failed, "No space left on device"},
    // These last: no trash can be made there, so deleting for good is offered.
    {"ReadOnlyVolume",
     [](const std::string& top, const std::string&) {
         return ::mount(nullptr, top.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? uid_t{0} : uid_t(-1);
     },
     TrashOutcome::NoTrashHere, "No trash can be used on its volume: Read-only file system"},
    {"NoPermissionOnTheTopFolder",
     [](const std::string& top, const std::string& item) {
         ::chmod(top.c_str(), 0755);
         ::chmod((top + "/sub").c_str(), 0777);
         // The item belongs to the new user and its folder is open to all, so moving it out would
         // be allowed. Only the top folder, writable by root alone, stands in the way of creating
         // a trash there.
         return ::chown(item.c_str(), kNobody, kNobody) == 0 ? kNobody : uid_t(-1);
     },
     TrashOutcome::NoTrashHere, "No trash can be used on its volume: Permission denied"},
};

class TrashPutNoTrash : public TrashFixture, public ::testing::WithParamInterface<NoTrashCase> {};

// The temporary folder is opened to 0755 first, since the case that gives up root must still be
// able to reach the volume inside it.
TEST_P(TrashPutNoTrash, DeletingForGoodIsOfferedOnlyWhenNoTrashCanExist)
{
    const NoTrashCase& c = GetParam();
    ::chmod(tmp_.path().c_str(), 0755);
    const std::string image = tmp_ / "small.img";
    const std::string top = tmp_ / "small";
    const std::string report = in_private_mounts([&]() -> std::string {
        ::mkdir(top.c_str(), 0755);
        // The small image is quick to fill, and "-m 0" reserves no blocks for root, who could
        // otherwise still write to a full disk. The path is passed as $0, so the shell does not
        // split or interpret it.
        const auto made = run_tool({"sh", "-c", "truncate -s 2M \"$0\" && mkfs.ext4 -q -F -m 0 \"$0\"", image});
        if (made.status != 0 || run_tool({"mount", "-o", "loop", image, top}).status != 0)
            return "skip: cannot loop-mount a small ext4 image: " + made.out;
        ::mkdir((top + "/sub").c_str(), 0755);
        const std::string item = top + "/sub/keep";
        write_file(item, "kept");
        const uid_t uid = c.prepare(top, item);
        if (uid == uid_t(-1))
            return "skip: the case cannot be set up here";
        trash::TrashEnvironment env = env_;
        // The environment has to carry the same user as the process, because the name of the trash
        // folder is made from it.
        env.uid = uid;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. There is no way back, which is fine in a child that ends after the report.
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            return "skip: cannot become nobody";
        const auto result = TrashPutter(env).trash(item);
        // The outcome travels as a number because only text goes through the pipe; the parent
        // turns its expected value into a number in the same way.
        std::string text = std::to_string(static_cast<int>(result.outcome)) + "\n" + result.message + "\n";
        text += read_file(item) + "\n";
        // Looks for the folder that would have been made, so a half-finished trash left behind
        // after the refusal is noticed.
        text += exists_no_follow(top + "/.Trash-" + std::to_string(uid)) ? "trash made" : "no trash";
        return text;
    });
    // The prefix has 6 characters, and what follows it is the reason shown for the skip.
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    // One comparison covers the outcome, the message, the unchanged item and the absence of a
    // trash folder, so a mismatch prints all four together.
    EXPECT_EQ(report, std::to_string(static_cast<int>(c.outcome)) + "\n" + c.message + "\nkept\nno trash");
}

INSTANTIATE_TEST_SUITE_P(Volumes, TrashPutNoTrash, ::testing::ValuesIn(kNoTrashCases),
                         [](const ::testing::TestParamInfo<NoTrashCase>& info) { return std::string(info.param.name); });

}  // namespace
