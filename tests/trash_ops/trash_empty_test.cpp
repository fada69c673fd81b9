// Emptying every trash of the user, and deleting for good.
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_counter_hooks.h"
#include "trash/linux/trash_empty_hooks.h"
#include "trash/linux/trash_put.h"

#include "tests/trash_ops/installed_peer.h"
#include "tests/trash_ops/tool_runner.h"
#include "tests/trash_ops/trash_fixture.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <cstring>
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::read_file;
using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::checksums_under;
using trash_ops_testing::have_program;
using trash_ops_testing::installed;
using trash_ops_testing::mounts_are_private;
using trash_ops_testing::names_in;
using trash_ops_testing::run_tool;
using trash_ops_testing::ScratchVolume;
using trash_ops_testing::set_immutable;
using trash_ops_testing::TrashFixture;

using Names = std::vector<std::string>;

// Hooks whose clock is two leftover ages ahead: every half item is then old
// enough to be a leftover, so what keeps one is the listing's order and the
// checks at deletion, not its age.
trash::TrashEmptyHooks aged()
{
    trash::TrashEmptyHooks hooks;
    hooks.clock = [] { return static_cast<std::int64_t>(std::time(nullptr)) + 2 * trash::kLeftoverInfoAge; };
    return hooks;
}

void make_dir(const std::string& path, mode_t mode = 0700)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void make_info(const std::string& trash, const std::string& name)
{
    write_file(trash + "/info/" + name + ".trashinfo",
               "[Trash Info]\nPath=/somewhere/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
}

// Sets the modification time of `path` to `seconds` from now.
void set_age(const std::string& path, long seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void make_trash(const std::string& trash)
{
    ::mkdir(trash.c_str(), 0700);
    make_dir(trash + "/files");
    make_dir(trash + "/info");
}

// Runs `body` in a child process and returns its exit status (-1 when it
// did not exit), for work that changes what the whole process may do.
template <typename Body>
int status_of_child(Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class TrashEmpty : public TrashFixture {
protected:
    // A folder item whose subfolders the user cannot write or search, down
    // to a chain of such folders deeper than deletion keeps open.
    void make_read_only_tree(const std::string& root)
    {
        make_dir(root);
        make_dir(root + "/ro");
        write_file(root + "/ro/a", "a");
        make_dir(root + "/ro/deeper");
        write_file(root + "/ro/deeper/b", "b");
        std::string level = root + "/ro/deeper";
        std::vector<std::string> chain;
        for (int depth = 0; depth < 24; ++depth)
            make_dir(chain.emplace_back(level += "/c"));
        write_file(level + "/z", "z");
        for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder)
            ASSERT_EQ(::chmod(folder->c_str(), 0400), 0);
        ASSERT_EQ(::chmod((root + "/ro/deeper").c_str(), 0400), 0);  // not even searchable
        ASSERT_EQ(::chmod((root + "/ro").c_str(), 0500), 0);
    }
};

TEST_F(TrashEmpty, EmptiesHomeAndVolumeTrashesKeepingWhatLinksPointTo)
{
    // Two volumes from a written mount table: one with .Trash-$uid, one with a
    // sticky .Trash holding $uid. Neither is fixed: emptying covers them all.
    const std::string uid = std::to_string(::geteuid());
    const std::string vol1 = tmp_ / "vol1";
    const std::string vol2 = tmp_ / "vol2";
    make_dir(vol1, 0755);
    make_dir(vol2, 0755);
    const std::string mountinfo = tmp_ / "mountinfo";
    write_file(mountinfo, "20 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                          "30 20 8:17 / " + vol1 + " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                          "31 20 8:33 / " + vol2 + " rw,relatime shared:3 - vfat /dev/sdc1 rw\n");
    env_.mountinfo_path = mountinfo;

    const std::string home = home_trash();
    ASSERT_EQ(::mkdir(data_.c_str(), 0700) == 0 || errno == EEXIST, true);
    make_trash(home);
    write_file(home + "/files/file.txt", "f");
    make_info(home, "file.txt");
    make_read_only_tree(home + "/files/tree");
    make_info(home, "tree");
    const std::string target = work_ + "/target";
    make_dir(target);
    write_file(target + "/precious", "p");
    ASSERT_EQ(::symlink(target.c_str(), (home + "/files/link").c_str()), 0);
    make_info(home, "link");
    make_dir(home + "/files/orphan-dir");
    write_file(home + "/files/orphan-dir/x", "x");
    make_info(home, "ghost");  // its file went long ago
    set_age(home + "/info/ghost.trashinfo", 3600);
    write_file(home + "/info/notes.txt", "not an item");
    write_file(home + "/directorysizes", "4096 1700000000 tree\n");

    const std::string trash1 = vol1 + "/.Trash-" + uid;
    make_trash(trash1);
    write_file(trash1 + "/files/v1", "1");
    make_info(trash1, "v1");
    make_dir(vol2 + "/.Trash", 01777);
    const std::string trash2 = vol2 + "/.Trash/" + uid;
    make_trash(trash2);
    make_read_only_tree(trash2 + "/files/v2");
    make_info(trash2, "v2");

    const auto listing = trash::list_user_trash_contents(env_);
    EXPECT_EQ(listing.item_count(), 6u);   // file.txt, tree, link, ghost, v1, v2
    EXPECT_EQ(listing.entry_count(), 7u);  // and the orphan

    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // Later than a leftover age: the orphan, just made, is old by then.
    const auto failures = trash::empty_trash(
        listing, [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); }, {}, aged());
    for (const auto& f : failures) {
        ADD_FAILURE() << f.path << ": " << f.message;
    }
    for (const auto& trash : {home, trash1, trash2})
        EXPECT_EQ(names_in(trash + "/files"), Names {}) << trash;
    EXPECT_EQ(names_in(home + "/info"), Names {"notes.txt"});
    EXPECT_EQ(names_in(trash1 + "/info"), Names {});
    EXPECT_EQ(names_in(trash2 + "/info"), Names {});
    EXPECT_FALSE(exists_no_follow(home + "/directorysizes"));
    EXPECT_EQ(read_file(target + "/precious"), "p");
    ASSERT_EQ(progress.size(), 7u);
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], std::make_pair(i + 1, std::size_t {7}));
    ASSERT_TRUE(installed("trash-list"));
    EXPECT_EQ(trash_list(), "");
}

TEST_F(TrashEmpty, AnItemThatCannotBeDeletedKeepsItsInfoFile)
{
    const std::string home = home_trash();
    make_trash(home);
    make_dir(home + "/files/stuck");
    write_file(home + "/files/stuck/pinned", "pinned");
    write_file(home + "/files/stuck/loose", "loose");
    make_info(home, "stuck");
    write_file(home + "/files/free", "free");
    make_info(home, "free");
    if (!set_immutable(home + "/files/stuck/pinned", true))
        GTEST_SKIP() << "chattr +i is not available here";
    const auto failures = trash::empty_trash(trash::list_trash_contents({home}));
    set_immutable(home + "/files/stuck/pinned", false);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, home + "/files/stuck/pinned");
    EXPECT_FALSE(failures[0].message.empty());
    EXPECT_EQ(names_in(home + "/info"), Names {"stuck.trashinfo"});
    EXPECT_EQ(names_in(home + "/files"), Names {"stuck"});
    EXPECT_EQ(names_in(home + "/files/stuck"), Names {"pinned"});
}

// Run as an ordinary user, the read-only folders of the user's own really
// stand in the way until they are opened up.
TEST_F(TrashEmpty, OpensUpTheUsersOwnReadOnlyFoldersWhenNotRoot)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and the user nobody to run as an ordinary user";
    const std::string home = home_trash();
    make_trash(home);
    make_read_only_tree(home + "/files/tree");
    make_info(home, "tree");
    ASSERT_EQ(run_tool({"chown", "-R", std::to_string(nobody->pw_uid) + ":" + std::to_string(nobody->pw_gid), home}).status, 0);
    for (const auto& dir : {tmp_.path(), home_, data_})
        ::chmod(dir.c_str(), 0755);

    const int status = status_of_child([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            return 2;
        return trash::empty_trash(trash::list_trash_contents({home})).empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names_in(home + "/files"), Names {});
    EXPECT_EQ(names_in(home + "/info"), Names {});
}

TEST_F(TrashEmpty, EmptiesWhatTrashPutAndGioTrashPut)
{
    ASSERT_TRUE(installed("trash-put"));
    ASSERT_TRUE(installed("gio"));
    const std::string by_cli = make_file("by trash-put", "1");
    const std::string by_gio = make_file("by gio", "2");
    ::mkdir((work_ + "/dir by gio").c_str(), 0700);
    write_file(work_ + "/dir by gio/in", "3");
    ASSERT_EQ(run_tool({"trash-put", by_cli}, tool_env()).status, 0);
    ASSERT_EQ(run_tool({"gio", "trash", by_gio, work_ + "/dir by gio"}, tool_env()).status, 0);

    const auto listing = trash::list_user_trash_contents(env_);
    EXPECT_EQ(listing.item_count(), 3u);
    EXPECT_NE(trash_list(), "");
    EXPECT_TRUE(trash::empty_trash(listing).empty());
    EXPECT_EQ(trash_list(), "");
    EXPECT_EQ(names_in(home_trash() + "/files"), Names {});
}

TEST_F(TrashEmpty, ItemsTrashedAfterTheListingStay)
{
    // The user confirmed deleting what was listed; what arrives meanwhile
    // (another program trashing a file) is not part of that.
    const std::string home = home_trash();
    make_trash(home);
    write_file(home + "/files/old", "old");
    make_info(home, "old");
    const auto listing = trash::list_trash_contents({home});
    write_file(home + "/files/new", "new");
    make_info(home, "new");

    EXPECT_TRUE(trash::empty_trash(listing).empty());
    EXPECT_EQ(names_in(home + "/files"), Names {"new"});
    EXPECT_EQ(names_in(home + "/info"), Names {"new.trashinfo"});
}

// Whether each of `names` is in `trash` as a whole item: its file and its
// info file, or neither.
void expect_whole(const std::string& trash, const Names& names, bool there)
{
    for (const auto& name : names) {
        EXPECT_EQ(exists_no_follow(trash + "/files/" + name), there) << name;
        EXPECT_EQ(exists_no_follow(trash + "/info/" + name + ".trashinfo"), there) << name;
    }
}

TEST_F(TrashEmpty, ItemsPeersTrashInTheMiddleOfTheListingStay)
{
    // trash-put and gio trash an item each while the listing is between its
    // reads of the two folders: the peers write the info file and then move
    // the file in, so whichever folder is read first, a listing that goes on
    // to delete what it saw with only one half could take the newcomer's
    // file for a leftover. Emptying later than a leftover age: only the order
    // of the reads and the checks at deletion keep them.
    ASSERT_TRUE(installed("trash-put"));
    ASSERT_TRUE(installed("gio"));
    const std::string home = home_trash();
    make_trash(home);
    for (const std::string name : {"old1", "old2"}) {
        write_file(home + "/files/" + name, name);
        make_info(home, name);
    }
    const std::string by_cli = make_file("by-trash-put", "1");
    const std::string by_gio = make_file("by-gio", "2");
    trash::TrashEmptyHooks hooks = aged();
    int peers_ran = 0;
    hooks.between_reads = [&](const std::string& trash) {
        EXPECT_EQ(trash, home);
        EXPECT_EQ(run_tool({"trash-put", by_cli}, tool_env()).status, 0);
        EXPECT_EQ(run_tool({"gio", "trash", by_gio}, tool_env()).status, 0);
        ++peers_ran;
    };
    const auto listing = trash::list_trash_contents({home}, hooks);
    ASSERT_EQ(peers_ran, 1);
    ASSERT_FALSE(exists_no_follow(by_cli));
    ASSERT_FALSE(exists_no_follow(by_gio));

    EXPECT_TRUE(trash::empty_trash(listing, {}, {}, hooks).empty());
    expect_whole(home, {"old1", "old2"}, false);
    expect_whole(home, {"by-trash-put", "by-gio"}, true);
    EXPECT_EQ(read_file(home + "/files/by-trash-put"), "1");
    EXPECT_EQ(read_file(home + "/files/by-gio"), "2");
}

TEST_F(TrashEmpty, AnItemRestoredAndTrashedAgainWhileTheQuestionIsOpenStays)
{
    // The listing is shown in the confirmation; meanwhile the user restores an
    // item and trashes it again. Its file keeps its inode through both
    // renames, but its info file is new: it is another item, never confirmed.
    struct Case {
        const char* what;
        bool by_trash_restore;  // else moved back by hand and its info file removed
        bool again_by_gio;      // else trash-put again
    };
    const Case cases[] = {
        {"trash-restore, then trash-put", true, false},
        {"trash-restore, then gio trash", true, true},
        {"moved back by hand, then trash-put", false, false},
        {"moved back by hand, then gio trash", false, true},
    };
    ASSERT_TRUE(installed("trash-put"));
    ASSERT_TRUE(installed("trash-restore"));
    ASSERT_TRUE(installed("gio"));
    const std::string home = home_trash();
    const std::string docs = work_ + "/docs";
    make_dir(docs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_tool({"rm", "-rf", home});
        const std::string report = docs + "/report.txt";
        const std::string other = docs + "/other.txt";
        write_file(report, "report");
        write_file(other, "other");
        ASSERT_EQ(run_tool({"trash-put", report, other}, tool_env()).status, 0);
        struct stat trashed {};
        ASSERT_EQ(::lstat((home + "/files/report.txt").c_str(), &trashed), 0);
        const auto listing = trash::list_trash_contents({home});
        ASSERT_EQ(listing.item_count(), 2u);

        if (c.by_trash_restore) {
            const auto restore = run_tool({"trash-restore", report}, tool_env(), "0\n", docs);
            ASSERT_EQ(restore.status, 0) << restore.out;
            ASSERT_NE(restore.out.find("0 "), std::string::npos) << restore.out;
        } else {
            ASSERT_EQ(::rename((home + "/files/report.txt").c_str(), report.c_str()), 0);
            ASSERT_EQ(::unlink((home + "/info/report.txt.trashinfo").c_str()), 0);
        }
        ASSERT_EQ(read_file(report), "report") << "restored";
        const auto again = c.again_by_gio ? run_tool({"gio", "trash", report}, tool_env())
                                          : run_tool({"trash-put", report}, tool_env());
        ASSERT_EQ(again.status, 0) << again.out;
        struct stat retrashed {};
        ASSERT_EQ(::lstat((home + "/files/report.txt").c_str(), &retrashed), 0) << "trashed under its old name";
        EXPECT_EQ(retrashed.st_ino, trashed.st_ino) << "the same file, the same inode";

        EXPECT_TRUE(trash::empty_trash(listing).empty());
        expect_whole(home, {"report.txt"}, true);
        expect_whole(home, {"other.txt"}, false);
        EXPECT_EQ(read_file(home + "/files/report.txt"), "report");
    }
}

TEST_F(TrashEmpty, AnItemWithAHalfChangedSinceTheListingStaysWhole)
{
    // Each case changes one half of the item "doc" between listing and
    // deletion; a second item "plain" shows the emptying ran.
    struct Case {
        const char* what;
        std::function<void(const std::string& home)> change;
        bool file_stays;
        bool info_stays;
    };
    const auto info = [](const std::string& home) { return home + "/info/doc.trashinfo"; };
    const Case cases[] = {
        {"a new info file renamed over the old one",
         [&](const std::string& home) {
             write_file(home + "/doc.trashinfo.tmp", "[Trash Info]\nPath=/elsewhere/doc\nDeletionDate=2025-01-01T00:00:00\n");
             ASSERT_EQ(::rename((home + "/doc.trashinfo.tmp").c_str(), info(home).c_str()), 0);
         },
         true, true},
        {"the info file rewritten in place",
         [&](const std::string& home) {
             write_file(info(home), "[Trash Info]\nPath=/elsewhere/a-longer-name\nDeletionDate=2025-01-01T00:00:00\n");
         },
         true, true},
        {"the file replaced by another",
         [](const std::string& home) {
             write_file(home + "/files/doc.new", "another");
             ASSERT_EQ(::rename((home + "/files/doc.new").c_str(), (home + "/files/doc").c_str()), 0);
         },
         true, true},
        {"being restored: the file moved out, the info file not yet removed",
         [this](const std::string& home) {
             ASSERT_EQ(::rename((home + "/files/doc").c_str(), (work_ + "/doc").c_str()), 0);
         },
         false, true},
        {"its info file removed (the item is a stray now)",
         [&](const std::string& home) { ASSERT_EQ(::unlink(info(home).c_str()), 0); }, true, false},
    };
    const std::string home = home_trash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_tool({"rm", "-rf", home, work_ + "/doc"});
        make_trash(home);
        for (const std::string name : {"doc", "plain"}) {
            write_file(home + "/files/" + name, name);
            make_info(home, name);
        }
        const auto listing = trash::list_trash_contents({home});
        c.change(home);
        // Late enough that age keeps nothing: the identity of both halves does.
        EXPECT_TRUE(trash::empty_trash(listing, {}, {}, aged()).empty());
        EXPECT_EQ(exists_no_follow(home + "/files/doc"), c.file_stays);
        EXPECT_EQ(exists_no_follow(info(home)), c.info_stays);
        expect_whole(home, {"plain"}, false);
    }
}

TEST_F(TrashEmpty, AFileWithoutInfoGoesOnlyWhenItStillHasNoneAndDidNotJustArrive)
{
    struct Case {
        const char* what;
        bool late;  // emptying more than a leftover age after the file arrived
        std::function<void(const std::string& home)> after_listing;
        bool stays;
    };
    const Case cases[] = {
        {"just moved in", false, {}, true},
        {"a leftover", true, {}, false},
        {"given an info file after the listing", true, [](const std::string& home) { make_info(home, "stray"); },
         true},
        {"replaced by another file after the listing", true,
         [](const std::string& home) {
             write_file(home + "/files/stray.new", "another");
             ASSERT_EQ(::rename((home + "/files/stray.new").c_str(), (home + "/files/stray").c_str()), 0);
         },
         true},
    };
    const std::string home = home_trash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_tool({"rm", "-rf", home});
        make_trash(home);
        write_file(home + "/files/stray", "stray");
        const auto listing = trash::list_trash_contents({home});
        ASSERT_EQ(listing.entry_count(), 1u);
        EXPECT_EQ(listing.item_count(), 0u);
        if (c.after_listing)
            c.after_listing(home);
        EXPECT_TRUE(trash::empty_trash(listing, {}, {}, c.late ? aged() : trash::TrashEmptyHooks {}).empty());
        EXPECT_EQ(exists_no_follow(home + "/files/stray"), c.stays);
    }
}

TEST_F(TrashEmpty, AKillAtAnyMomentLeavesAtMostOneItemIncomplete)
{
    // A real emptying in a child process, killed with SIGKILL after a random
    // number of entries and a random moment more; half the items are folders
    // holding two files, so that a kill can also land inside an item.
    constexpr int kItems = 3000;
    constexpr int kTrials = 4;
    std::mt19937 random(std::random_device {}());
    auto* done = static_cast<std::atomic<std::size_t>*>(
        ::mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    const std::string home = home_trash();
    for (int trial = 0; trial < kTrials; ++trial) {
        run_tool({"rm", "-rf", home});
        make_trash(home);
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "item" + std::to_string(i);
            if (i % 2) {
                make_dir(home + "/files/" + name);
                write_file(home + "/files/" + name + "/a", "a");
                write_file(home + "/files/" + name + "/b", "b");
            } else {
                write_file(home + "/files/" + name, "f");
            }
            make_info(home, name);
        }
        // Far enough from the end that the kill lands before it.
        const std::size_t kill_after = std::uniform_int_distribution<std::size_t>(1, kItems * 9 / 10)(random);
        const int extra_us = std::uniform_int_distribution<int>(0, 300)(random);
        SCOPED_TRACE("killed after " + std::to_string(kill_after) + " entries and " + std::to_string(extra_us) + " us");
        done->store(0);
        const pid_t child = ::fork();
        if (child == 0) {
            const auto listing = trash::list_trash_contents({home});
            trash::empty_trash(listing, [&](std::size_t n, std::size_t) { done->store(n); });
            for (;;)
                ::pause();  // ended by the kill in any case
        }
        while (done->load() < kill_after)
            ::usleep(20);
        ::usleep(extra_us);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::size_t incomplete = 0;
        std::size_t whole = 0;
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "item" + std::to_string(i);
            const std::string file = home + "/files/" + name;
            const bool has_file = exists_no_follow(file);
            const bool has_info = exists_no_follow(home + "/info/" + name + ".trashinfo");
            const bool file_whole = has_file && (i % 2 == 0 || (exists_no_follow(file + "/a") && exists_no_follow(file + "/b")));
            if (has_file != has_info || has_file != file_whole)
                ++incomplete;
            whole += file_whole && has_info ? 1 : 0;
        }
        EXPECT_LE(incomplete, 1u);
        EXPECT_GT(whole, 0u) << "killed before the end";
        EXPECT_LT(whole, static_cast<std::size_t>(kItems)) << "killed after the start";
    }
    ::munmap(done, sizeof(std::atomic<std::size_t>));
}

TEST_F(TrashEmpty, EmptiesATenThousandLevelTreeWithFewOpenFiles)
{
    // Far deeper than the descriptors a process may hold: a deletion that
    // keeps one open per level runs out of them.
    constexpr int kLevels = 10'000;
    const std::string home = home_trash();
    make_trash(home);
    make_dir(home + "/files/deep");
    make_info(home, "deep");
    int fd = ::open((home + "/files/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kLevels && fd >= 0; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0700), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ASSERT_GE(::mkdirat(fd, "last", 0700), 0);
    ::close(fd);

    const int status = status_of_child([&] {
        const rlimit few {256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return 2;
        const auto failures = trash::empty_trash(trash::list_trash_contents({home}));
        return failures.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names_in(home + "/files"), Names {});
    EXPECT_EQ(names_in(home + "/info"), Names {});
    if (exists_no_follow(home + "/files/deep"))
        run_tool({"rm", "-rf", home + "/files/deep"});
}

TEST_F(TrashEmpty, AStopEndsBetweenItemsAndLeavesEveryItemWhole)
{
    // Five items (folders, so that an item is more than one deletion), an
    // info file without its item, a stray file without info, and a second
    // trash that the stop must not reach.
    const std::string home = home_trash();
    const std::string other = tmp_ / "other-trash";
    make_trash(home);
    make_trash(other);
    const Names items = {"a", "b", "c", "d", "e"};
    for (const std::string& name : items) {
        make_dir(home + "/files/" + name);
        write_file(home + "/files/" + name + "/inner", name);
        make_info(home, name);
    }
    make_info(home, "ghost");
    write_file(home + "/files/stray", "s");
    write_file(other + "/files/x", "x");
    make_info(other, "x");
    const auto listing = trash::list_trash_contents({home, other});

    for (const std::size_t stop_after : {std::size_t {0}, std::size_t {2}, std::size_t {6}}) {
        SCOPED_TRACE(stop_after);
        std::size_t asked = 0;
        std::size_t reported = 0;
        EXPECT_TRUE(trash::empty_trash(
                        listing, [&](std::size_t done, std::size_t) { reported = done; },
                        [&] { return ++asked > stop_after; }, aged())
                        .empty());
        EXPECT_EQ(reported, stop_after) << "progress counts the entries dealt with";
        // Every item is whole or gone with its info file; `stop_after` entries went.
        std::size_t gone = 0;
        for (const std::string& name : items) {
            const bool file = exists_no_follow(home + "/files/" + name);
            EXPECT_EQ(exists_no_follow(home + "/info/" + name + ".trashinfo"), file) << name;
            EXPECT_EQ(exists_no_follow(home + "/files/" + name + "/inner"), file) << name << " is whole or gone";
            gone += file ? 0 : 1;
        }
        gone += exists_no_follow(home + "/info/ghost.trashinfo") ? 0 : 1;
        gone += exists_no_follow(home + "/files/stray") ? 0 : 1;
        EXPECT_EQ(gone, stop_after);
        EXPECT_EQ(names_in(other + "/files"), Names {"x"});
        EXPECT_EQ(names_in(other + "/info"), Names {"x.trashinfo"});
    }
}

TEST_F(TrashEmpty, WhatIsTrashedUnderAListedNameAfterTheListingStays)
{
    // The confirmation is open between listing and emptying; what takes a
    // listed name meanwhile was never confirmed.
    struct Case {
        const char* what;
        bool needs_trash_put;
        std::function<void(const std::string& home)> before_listing;
        std::function<void(const std::string& home, const std::string& newcomer)> after_listing;
    };
    const auto put_ours = [this](const std::string& path) {
        trash::TrashPutter putter(env_);
        ASSERT_TRUE(putter.trash(path).trashed());
    };
    const Case cases[] = {
        {"restored, then another file trashed under its name", false,
         [](const std::string& home) {
             write_file(home + "/files/doc", "old");
             make_info(home, "doc");
         },
         [&](const std::string& home, const std::string& newcomer) {
             ASSERT_EQ(::rename((home + "/files/doc").c_str(), (work_ + "/restored").c_str()), 0);
             ASSERT_EQ(::unlink((home + "/info/doc.trashinfo").c_str()), 0);
             put_ours(newcomer);
         }},
        {"a leftover's name taken by trash-put", true,
         [](const std::string& home) { write_file(home + "/files/doc", "leftover"); },
         [&](const std::string&, const std::string& newcomer) {
             ASSERT_EQ(run_tool({"trash-put", newcomer}, tool_env()).status, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_trash_put && !have_program("trash-put")) {
            ADD_FAILURE() << "trash-put is not installed";
            continue;
        }
        const std::string home = home_trash();
        run_tool({"rm", "-rf", home, work_ + "/new"});
        make_trash(home);
        make_dir(work_ + "/new");
        const std::string newcomer = make_file("new/doc", "new");
        c.before_listing(home);
        const auto listing = trash::list_trash_contents({home});
        c.after_listing(home, newcomer);

        EXPECT_TRUE(trash::empty_trash(listing).empty());
        EXPECT_EQ(names_in(home + "/files"), Names {"doc"});
        EXPECT_EQ(names_in(home + "/info"), Names {"doc.trashinfo"});
        if (exists_no_follow(home + "/files/doc")) {
            EXPECT_EQ(read_file(home + "/files/doc"), "new");
        }
    }
    EXPECT_EQ(read_file(work_ + "/restored"), "old");
}

TEST_F(TrashEmpty, EmptyingWhileAnotherProcessTrashesLeavesNoItemWithoutItsInfoFile)
{
    // A writer reserves info files before it moves the items in: an info
    // file without its item may be one on its way, not a leftover.
    constexpr int kFiles = 5000;
    const std::string drop = work_ + "/drop";
    make_dir(drop);
    std::vector<std::string> paths;
    const int drop_fd = ::open(drop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "file" + std::to_string(i);
        ::close(::openat(drop_fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        paths.push_back(drop + "/" + name);
    }
    ::close(drop_fd);
    const std::string home = home_trash();
    make_trash(home);

    const pid_t writer = ::fork();
    if (writer == 0) {
        trash::TrashPutter putter(env_);
        bool all = true;
        for (const auto& result : putter.trash_all(paths))
            all = all && result.trashed();
        ::_exit(all ? 0 : 1);
    }
    // Empty until items arrive; the items moved in after the last emptying
    // show whether their info files survived.
    std::size_t failures = 0;
    int status = 0;
    bool items_seen = false;
    while (!items_seen && ::waitpid(writer, &status, WNOHANG) == 0) {
        const auto listing = trash::list_trash_contents({home});
        for (const auto& entry : listing.dirs.front().entries)
            items_seen = items_seen || entry.has_file;
        failures += trash::empty_trash(listing).size();
    }
    if (items_seen)
        ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failures, 0u);

    Names without_info;
    for (const auto& name : names_in(home + "/files"))
        if (!exists_no_follow(home + "/info/" + name + ".trashinfo"))
            without_info.push_back(name);
    EXPECT_EQ(without_info.size(), 0u) << "first: " << (without_info.empty() ? "" : without_info.front());
}

TEST_F(TrashEmpty, AnInfoFileWithoutItsItemIsALeftoverOnlyOnceItIsAMinuteOld)
{
    struct Case {
        const char* name;
        long age;  // seconds; negative: a clock ahead of ours wrote it
        bool leftover;
    };
    const Case cases[] = {
        {"fresh", 0, false},   {"half-minute", 30, false}, {"from-fast-clock", -30, false},
        {"two-minutes", 120, true}, {"day-old", 86400, true},   {"far-future", -86400, true},
    };
    const std::string home = home_trash();
    make_trash(home);
    for (const auto& c : cases) {
        make_info(home, c.name);
        set_age(home + "/info/" + c.name + ".trashinfo", c.age);
    }
    make_info(home, "late");  // an old reservation whose item arrives after the listing
    set_age(home + "/info/late.trashinfo", 3600);

    const auto listing = trash::list_trash_contents({home});
    write_file(home + "/files/late", "late");
    EXPECT_TRUE(trash::empty_trash(listing).empty());
    for (const auto& c : cases)
        EXPECT_NE(exists_no_follow(home + "/info/" + c.name + ".trashinfo"), c.leftover) << c.name;
    EXPECT_EQ(names_in(home + "/files"), Names {"late"});
    EXPECT_TRUE(exists_no_follow(home + "/info/late.trashinfo"));
}

TEST_F(TrashEmpty, NeverGoesIntoAFileSystemMountedInATrashedFolder)
{
    // A trashed folder that holds a live mount point: what is mounted there
    // belongs to another file system (or another place of this one) and is
    // never deleted; the item fails, naming the mount point, and stays listed.
    if (!mounts_are_private())
        GTEST_SKIP() << "needs root and a mount namespace of the test's own";
    struct Case {
        const char* what;
        const char* mount_point;  // under files/
        bool loop_volume;         // a loop-mounted ext4 rather than a bind mount
    };
    const Case cases[] = {
        {"a bind mount of a folder on the same file system, deep in the item", "tree/sub/mnt", false},
        {"a loop-mounted ext4 volume deep in the item", "tree/sub/mnt", true},
        {"a bind mount on the trashed folder itself", "tree", false},
    };
    const std::string precious = work_ + "/precious";
    const std::string home = home_trash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_tool({"rm", "-rf", home, precious});
        make_dir(precious);
        write_file(precious + "/keep.txt", "precious");
        make_dir(precious + "/folder");
        write_file(precious + "/folder/deeper.txt", "also precious");
        make_trash(home);
        make_info(home, "tree");
        make_info(home, "plain");
        write_file(home + "/files/plain", "p");
        ASSERT_EQ(run_tool({"mkdir", "-p", home + "/files/tree/sub/mnt"}).status, 0);
        write_file(home + "/files/tree/sub/beside", "b");
        const std::string mount_point = home + "/files/" + c.mount_point;
        std::optional<ScratchVolume> volume;
        std::string watched = precious;
        if (c.loop_volume) {
            volume.emplace(tmp_ / "volume.img", mount_point);
            ASSERT_TRUE(volume->mounted()) << volume->error();
            ASSERT_EQ(run_tool({"cp", "-a", precious + "/.", mount_point}).status, 0);
            watched = mount_point;
        } else {
            ASSERT_EQ(::mount(precious.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0);
        }
        const std::string before = checksums_under(watched);
        ASSERT_NE(before, "");

        const auto failures = trash::empty_trash(trash::list_trash_contents({home}));
        EXPECT_EQ(checksums_under(watched), before);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, mount_point);
        EXPECT_NE(failures[0].message.find("mounted"), std::string::npos) << failures[0].message;
        EXPECT_EQ(names_in(home + "/info"), Names {"tree.trashinfo"}) << "the item stays listed";
        EXPECT_FALSE(exists_no_follow(home + "/files/plain"));
        if (volume)
            volume.reset();
        else
            EXPECT_EQ(::umount(mount_point.c_str()), 0);
    }

    // Deleting for good (a dropped item no trash can take) stays out as well.
    const std::string doomed = work_ + "/doomed";
    ASSERT_EQ(run_tool({"mkdir", "-p", doomed + "/mnt"}).status, 0);
    ASSERT_EQ(::mount(precious.c_str(), (doomed + "/mnt").c_str(), nullptr, MS_BIND, nullptr), 0);
    const std::string before = checksums_under(precious);
    const auto failures = trash::delete_permanently(doomed);
    EXPECT_EQ(checksums_under(precious), before);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, doomed + "/mnt");
    EXPECT_EQ(::umount((doomed + "/mnt").c_str()), 0);
}

// The failures, one a line, for test messages.
std::string described(const std::vector<trash::DeleteFailure>& failures)
{
    std::string text;
    for (const auto& failure : failures)
        text += failure.path + ": " + failure.message + "\n";
    return text;
}

// A folder item of `files` files straight inside it, with its info file
// naming `original`.
void make_folder_item(const std::string& trash, const std::string& name, int files, const std::string& original)
{
    make_dir(trash + "/files/" + name);
    for (int i = 0; i < files; ++i)
        write_file(trash + "/files/" + name + "/f" + std::to_string(i), "f");
    write_file(trash + "/info/" + name + ".trashinfo",
               "[Trash Info]\nPath=" + original + "\nDeletionDate=2024-01-01T00:00:00\n");
}

TEST_F(TrashEmpty, AFolderRestoredWhileItIsDeletedComesBackWholeOrNotAtAll)
{
    // Another process restores the folder as trash-cli does (moves it back,
    // then removes its info file) at the moment its deletion begins: when
    // the folder in files/ changes (an entry inside it went) or leaves
    // files/. The restore either fails, and the item is gone, or brings the
    // folder back whole; never a folder with part of its files.
    constexpr int kFiles = 20'000;
    const std::string home = home_trash();
    make_trash(home);
    const std::string original = work_ + "/album";
    make_folder_item(home, "album", kFiles, original);
    const std::string item = home + "/files/album";
    struct stat listed {};
    ASSERT_EQ(::lstat(item.c_str(), &listed), 0);
    const auto listing = trash::list_trash_contents({home});

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t restorer = ::fork();
    if (restorer == 0) {
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        struct stat now {};
        for (;;) {
            const bool there = ::lstat(item.c_str(), &now) == 0;
            if (!there || now.st_mtim.tv_nsec != listed.st_mtim.tv_nsec || now.st_mtim.tv_sec != listed.st_mtim.tv_sec)
                break;
        }
        if (::rename(item.c_str(), original.c_str()) != 0)
            ::_exit(1);  // nothing there to restore: the restore failed
        ::unlink((home + "/info/album.trashinfo").c_str());
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto failures = trash::empty_trash(listing);
    int status = 0;
    ASSERT_EQ(::waitpid(restorer, &status, 0), restorer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(failures.empty()) << described(failures);
    if (WEXITSTATUS(status) == 0) {
        EXPECT_EQ(names_in(original).size(), static_cast<std::size_t>(kFiles)) << "restored, so restored whole";
    } else {
        EXPECT_FALSE(exists_no_follow(original)) << "the restore failed";
        EXPECT_TRUE(names_in(home + "/info").empty()) << "and the item went";
    }
    EXPECT_TRUE(names_in(home + "/files").empty());
    EXPECT_TRUE(names_in(home + "/expunged").empty());
}

TEST_F(TrashEmpty, AFolderLeftHalfDeletedByAKillIsNoItemAndTheNextEmptyingFinishesIt)
{
    // Killed while it deletes a folder (already moved out of files/): the
    // rest of the folder waits in expunged/, which nobody lists as an item --
    // the count, the listing, trash-list and gio agree -- and the next
    // emptying deletes it.
    const std::string home = home_trash();
    make_trash(home);
    make_folder_item(home, "big", 30'000, work_ + "/big");
    write_file(home + "/files/small", "s");
    make_info(home, "small");
    const pid_t child = ::fork();
    if (child == 0) {
        trash::empty_trash(trash::list_trash_contents({home}));
        ::_exit(0);
    }
    // Killed once the folder is out of files/ and before it is all gone.
    while (exists_no_follow(home + "/files/big"))
        ;
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const Names left = names_in(home + "/expunged");
    ASSERT_EQ(left.size(), 1u) << "killed after the folder was deleted";
    ASSERT_FALSE(names_in(home + "/expunged/" + left[0]).empty()) << "killed after the folder was deleted";

    const auto listing = trash::list_trash_contents({home});
    const std::uint64_t counted = trash::count_trashinfo_entries(home);
    EXPECT_EQ(listing.item_count(), counted) << "the listing and the count agree";
    EXPECT_LE(counted, 2u) << "the folder in expunged/ is no item of its own";
    if (have_program("trash-list")) {
        const std::string listed = trash_list();
        EXPECT_EQ(listed.find("expunged"), std::string::npos) << listed;
        EXPECT_EQ(listed.find(left[0]), std::string::npos) << listed;
    }
    if (have_program("gio")) {
        const auto gio = run_tool({"gio", "list", "trash:///"}, tool_env());
        EXPECT_EQ(gio.out.find(left[0]), std::string::npos) << gio.out;
        EXPECT_EQ(gio.out.find("big"), std::string::npos) << gio.out;
    }

    EXPECT_TRUE(trash::empty_trash(listing, {}, {}, aged()).empty());
    EXPECT_TRUE(names_in(home + "/expunged").empty()) << "finished";
    EXPECT_TRUE(names_in(home + "/files").empty());
    EXPECT_TRUE(names_in(home + "/info").empty());
}

TEST_F(TrashEmpty, AVolumeThatGoesAwayOrFailsDuringTheEmptyingIsReportedWithTheItemsLeft)
{
    // The home trash is emptied first; the volume is unmounted (umount -l)
    // or shut down (its file system then fails every call with EIO) while
    // that goes on. Its trash is left, with one failure naming the volume
    // and how many items stay, instead of silence or a failure per item.
    if (!mounts_are_private())
        GTEST_SKIP() << "needs root and a mount namespace of the test's own";
    struct Case {
        const char* what;
        bool shut_down;  // else unmounted
    };
    const Case cases[] = {{"unmounted with umount -l", false}, {"shut down (its calls fail)", true}};
    constexpr int kHomeItems = 50;
    constexpr int kVolumeItems = 40;
    const std::string home = home_trash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_tool({"rm", "-rf", home});
        make_trash(home);
        for (int i = 0; i < kHomeItems; ++i) {
            write_file(home + "/files/h" + std::to_string(i), "h");
            make_info(home, "h" + std::to_string(i));
        }
        const std::string mount_point = tmp_ / "volume";
        std::optional<ScratchVolume> volume;
        volume.emplace(tmp_ / "volume.img", mount_point);
        ASSERT_TRUE(volume->mounted()) << volume->error();
        if (c.shut_down && run_tool({"findmnt", "-n", "-o", "FSTYPE", mount_point}).out != "ext4\n")
            GTEST_SKIP() << "no loop-mounted ext4 here to shut down";
        const std::string trash = mount_point + "/.Trash-" + std::to_string(::geteuid());
        make_trash(trash);
        for (int i = 0; i < kVolumeItems; ++i) {
            const std::string name = "v" + std::to_string(i);
            if (i % 2)
                make_dir(trash + "/files/" + name);
            else
                write_file(trash + "/files/" + name, "v");
            make_info(trash, name);
        }
        // Held open to look at the volume's trash once it is out of reach.
        const int files = ::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(files, 0);
        const auto listing = trash::list_trash_contents({home, trash});
        ASSERT_EQ(listing.item_count(), static_cast<std::size_t>(kHomeItems + kVolumeItems));

        bool done = false;
        const auto failures = trash::empty_trash(listing, [&](std::size_t n, std::size_t) {
            if (n != 1 || done)
                return;
            done = true;
            if (c.shut_down) {
                std::uint32_t flags = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH
                EXPECT_EQ(::ioctl(files, _IOR('X', 125, std::uint32_t), &flags), 0) << std::strerror(errno);
            } else {
                EXPECT_EQ(::umount2(mount_point.c_str(), MNT_DETACH), 0);
            }
        });
        EXPECT_TRUE(names_in(home + "/files").empty()) << "the home trash was emptied";
        ASSERT_EQ(failures.size(), 1u) << described(failures);
        EXPECT_EQ(failures[0].path, mount_point);
        EXPECT_EQ(failures[0].items_left, static_cast<std::size_t>(kVolumeItems));
        EXPECT_NE(failures[0].message.find(std::to_string(kVolumeItems) + " items"), std::string::npos)
            << failures[0].message;
        EXPECT_NE(failures[0].message.find(c.shut_down ? "failed" : "went away"), std::string::npos)
            << failures[0].message;
        if (!c.shut_down) {
            std::size_t still = 0;
            if (DIR* d = ::fdopendir(::dup(files))) {
                while (const dirent* e = ::readdir(d))
                    still += e->d_name[0] != '.' ? 1 : 0;
                ::closedir(d);
            }
            EXPECT_EQ(still, static_cast<std::size_t>(kVolumeItems)) << "the confirmed items are still on the volume";
        }
        ::close(files);
        volume.reset();
    }
}

TEST_F(TrashEmpty, MissingTrashListsNothingAndEmptiesWithoutFailures)
{
    const auto listing = trash::list_trash_contents({tmp_ / "no-such-trash"});
    EXPECT_EQ(listing.entry_count(), 0u);
    EXPECT_TRUE(trash::empty_trash(listing).empty());
}

TEST_F(TrashEmpty, DeletePermanentlyRemovesTreesAndLinksButNeverWhatLinksPointTo)
{
    const std::string target = work_ + "/target";
    make_dir(target);
    write_file(target + "/precious", "p");
    const std::string tree = work_ + "/tree";
    make_read_only_tree(tree);
    ASSERT_EQ(::symlink(target.c_str(), (tree + "/link").c_str()), 0);
    const std::string link = work_ + "/link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    EXPECT_TRUE(trash::delete_permanently(tree).empty());
    EXPECT_TRUE(trash::delete_permanently(link + "/").empty());
    EXPECT_FALSE(exists_no_follow(tree));
    EXPECT_FALSE(exists_no_follow(link));
    EXPECT_EQ(read_file(target + "/precious"), "p");
    EXPECT_EQ(trash::delete_permanently("/").size(), 1u);
    EXPECT_EQ(trash::delete_permanently(work_ + "/..").size(), 1u);
    EXPECT_TRUE(exists_no_follow(work_));
}

}  // namespace
