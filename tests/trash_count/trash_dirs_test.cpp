/*
 * Checks which trash folders are accepted, created, counted and emptied. The lower level runs
 * checked_admin_trash and checked_user_trash through tables of cases, each in its own top folder.
 * The upper level builds a TrashWorld, turns its mount table into volumes and those into places,
 * and keeps the existing places chosen by a flag of TrashPlace. The same places serve counting and
 * emptying, so the two lists can be compared directly. Links, plain files and folders of other
 * owners are made on purpose, since refusing them is much of what is checked.
 */
#include "trash/linux/trash_dirs.h"
#include "trash/linux/trash_places.h"
#include "tests/support/temp_dir.h"
#include "tests/trash_count/trash_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using trash_count_test::make_dir;
using trash_count_test::TrashWorld;
namespace fs = std::filesystem;

// An owner other than the user running the tests. Giving a folder to it needs root, so the cases
// that do so assert that chown worked.
constexpr uid_t other_uid = 12345;

// The existing trashes the counter and the emptier take from the places.
std::vector<std::string> counted(const trash::TrashEnvironment& env, const std::vector<trash::Volume>& volumes,
                                 std::vector<trash::UnusableTrash>* unusable = nullptr)
{
    // The pointer to member tells existing_trash_dirs which flag of a place to test. Folders
    // refused for what they contain are reported through `unusable`, which may be null.
    return trash::existing_trash_dirs(trash::trash_places(env, volumes), env, &trash::TrashPlace::counted, unusable);
}

// Differs from counted() in the flag alone, so any difference between the two results comes from
// how the places are marked.
std::vector<std::string> emptied(const trash::TrashEnvironment& env, const std::vector<trash::Volume>& volumes)
{
    return trash::existing_trash_dirs(trash::trash_places(env, volumes), env, &trash::TrashPlace::emptied);
}

// `found` and `error` go together: a case that finds a folder leaves error at 0, the others give
// an errno value. `exists_after` is separate, since a refused folder is left in place: the "not
// sticky" case has found false and exists_after true.
struct DirCase {
    const char* name;
    std::function<void(const std::string& top, const std::string& uid)> setup;
    bool create;
    bool found;           // a directory is returned
    bool exists_after;    // the user's folder exists afterwards
    int error = 0;        // the reason given when none is returned
};

void check_made_by_us(const std::string& dir)
{
    // lstat does not follow links, so a link to a proper folder would fail here.
    struct stat st;
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700 with none of them set.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Runs each case in a fresh top folder: `lookup` must find (or make) the
// user's folder at `where` exactly when the case says so, else say why.
template <std::size_t N>
void RunDirCases(const DirCase (&cases)[N], trash::CheckedTrash (*lookup)(const std::string&, uid_t, bool),
                 const std::function<std::string(const std::string& top, const std::string& uid)>& where)
{
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so no folder left by one case can satisfy the next.
        testing_support::TempDir top;
        const std::string uid = std::to_string(::getuid());
        const std::string path = where(top.path(), uid);
        c.setup(top.path(), uid);
        struct stat st;
        // Must be taken before the lookup, which may create the folder. It later tells a folder
        // made here from one the case set up, whose mode is the case's own affair.
        const bool existed = ::lstat(path.c_str(), &st) == 0;
        const trash::CheckedTrash dir = lookup(path, ::getuid(), c.create);
        EXPECT_EQ(static_cast<bool>(dir), c.found);
        // Compared for successful cases too: a returned folder must come with error 0.
        EXPECT_EQ(dir.error, c.error);
        if (dir) {
            EXPECT_EQ(dir.dir, path);
        }
        // lstat succeeds for a link or a plain file as well, so exists_after is true in those
        // refused cases: whatever stood at the path must still be there.
        EXPECT_EQ(::lstat(path.c_str(), &st) == 0, c.exists_after);
        if (dir && !existed)
            check_made_by_us(dir.dir);
    }
}

TEST(AdminTrashDir, UsesOnlyAStickyRealDotTrashWithTheUsersOwnFolder)
{
    // Shared by the cases that need a valid .Trash; mode 01777 is world-writable with the sticky
    // bit, as on /tmp.
    const auto sticky = [](const std::string& top, const std::string&) { make_dir(top + "/.Trash", 01777); };
    // ENOENT means that something needed is not there, EPERM that it is there but refused.
    // Creation covers the user's folder and not .Trash itself: "no .Trash" asks for creation and
    // still ends in ENOENT. In the case "a file", exists_after is false because no path can exist
    // below a plain file. The linked .Trash is refused although its target is sticky and holds a
    // proper user folder.
    const DirCase cases[] = {
        {"sticky, user folder present", [&](auto& top, auto& uid) { sticky(top, uid); make_dir(top + "/.Trash/" + uid, 0700); }, false, true, true},
        {"sticky, user folder made", sticky, true, true, true},
        {"sticky, user folder missing, not made", sticky, false, false, false, ENOENT},
        {"not sticky", [](auto& top, auto& uid) { make_dir(top + "/.Trash", 0777); make_dir(top + "/.Trash/" + uid, 0700); }, true, false, true, EPERM},
        {"a link to a sticky folder",
         [](auto& top, auto& uid) {
             make_dir(top + "/real", 01777);
             make_dir(top + "/real/" + uid, 0700);
             fs::create_directory_symlink(top + "/real", top + "/.Trash");
         }, true, false, true, EPERM},
        {"a file", [](auto& top, auto&) { testing_support::write_file(top + "/.Trash", ""); }, true, false, false, EPERM},
        {"no .Trash", [](auto&, auto&) {}, true, false, false, ENOENT},
        {"user folder is a link",
         [&](auto& top, auto& uid) { sticky(top, uid); make_dir(top + "/elsewhere", 0700); fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash/" + uid); },
         true, false, true, EPERM},
        {"user folder is a file", [&](auto& top, auto& uid) { sticky(top, uid); testing_support::write_file(top + "/.Trash/" + uid, ""); }, true, false, true, EPERM},
        {"user folder owned by another user",
         [&](auto& top, auto& uid) { sticky(top, uid); make_dir(top + "/.Trash/" + uid, 0700); ASSERT_EQ(::chown((top + "/.Trash/" + uid).c_str(), other_uid, other_uid), 0); },
         true, false, true, EPERM},
    };
    RunDirCases(cases, trash::checked_admin_trash, [](const std::string& top, const std::string& uid) {
        return top + "/.Trash/" + uid;
    });
}

TEST(UserTrashDir, UsesOrMakesTheUsersOwnRealFolder)
{
    // There is no parent folder to check here, so a missing folder is simply made when creation is
    // asked for, and ENOENT is left for lookups without it. A link is refused even when its target
    // is a real 0700 folder of the same user.
    const DirCase cases[] = {
        {"present", [](auto& top, auto& uid) { make_dir(top + "/.Trash-" + uid, 0700); }, false, true, true},
        {"missing, made", [](auto&, auto&) {}, true, true, true},
        {"missing, not made", [](auto&, auto&) {}, false, false, false, ENOENT},
        {"a link", [](auto& top, auto& uid) { make_dir(top + "/real", 0700); fs::create_directory_symlink(top + "/real", top + "/.Trash-" + uid); }, true, false, true, EPERM},
        {"a file", [](auto& top, auto& uid) { testing_support::write_file(top + "/.Trash-" + uid, ""); }, true, false, true, EPERM},
        {"owned by another user", [](auto& top, auto& uid) { make_dir(top + "/.Trash-" + uid, 0700); ASSERT_EQ(::chown((top + "/.Trash-" + uid).c_str(), other_uid, other_uid), 0); }, true, false, true, EPERM},
    };
    RunDirCases(cases, trash::checked_user_trash, [](const std::string& top, const std::string& uid) {
        return top + "/.Trash-" + uid;
    });
}

TEST(HomeTrashDir, FollowsXdgDataHome)
{
    trash::TrashEnvironment env;
    env.home = "/home/u";
    EXPECT_EQ(trash::home_trash_dir(env), "/home/u/.local/share/Trash");
    // The trailing slash must not be doubled: "/data/" gives "/data/Trash". Once this is set, home
    // no longer matters for the result.
    env.xdg_data_home = "/data/";
    EXPECT_EQ(trash::home_trash_dir(env), "/data/Trash");
}

TEST(EnvironmentFromProcess, IgnoresARelativeXdgDataHome)
{
    {
        testing_support::EnvGuard data("XDG_DATA_HOME", "relative/data");
        testing_support::EnvGuard home("HOME", "/home/someone");
        const auto env = trash::environment_from_process();
        // A relative value is dropped to an empty string, which makes home_trash_dir fall back to
        // .local/share under home.
        EXPECT_EQ(env.xdg_data_home, "");
        EXPECT_EQ(env.home, "/home/someone");
        EXPECT_EQ(env.uid, ::getuid());
        EXPECT_EQ(env.mountinfo_path, "/proc/self/mountinfo");
    }
    testing_support::EnvGuard data("XDG_DATA_HOME", "/abs/data");
    EXPECT_EQ(trash::environment_from_process().xdg_data_home, "/abs/data");
}

TEST(TrashPlaces, DiskAndMemoryVolumesAreCountedAndWrittenEveryVolumeIsEmptied)
{
    TrashWorld world;
    const std::string uid = std::to_string(::getuid());
    // Two disks and one memory volume, which are counted, then a network, a FUSE and a proc
    // volume, which are only emptied. The mount points are not added in alphabetical order, so the
    // sorted results below cannot come from table order.
    const std::string fixed = world.add_volume("fixed", 8, 0, "ext4");
    const std::string usb = world.add_volume("usb", 8, 16, "vfat");
    const std::string ram = world.add_volume("ram", 0, 61, "tmpfs");
    const std::string net = world.add_volume("net", 0, 60, "nfs4", "/", "server:/export");
    const std::string fuse = world.add_volume("fuse", 0, 62, "fuse.sshfs", "/", "host:");
    const std::string proc = world.add_volume("proc", 0, 63, "proc", "/", "proc");
    // The fixed volume gets both kinds of trash, and the loop below adds .Trash-UID to it as to
    // the others.
    make_dir(fixed + "/.Trash", 01777);
    make_dir(fixed + "/.Trash/" + uid, 0700);
    for (const std::string& top : {fixed, usb, ram, net, fuse, proc})
        make_dir(top + "/.Trash-" + uid, 0700);
    // The home trash is missing and still listed: it is always counted.
    const auto volumes = trash::list_volumes(trash::read_mount_table(world.env().mountinfo_path));

    EXPECT_EQ(counted(world.env(), volumes),
              (std::vector<std::string>{world.home_trash(), fixed + "/.Trash/" + uid, fixed + "/.Trash-" + uid,
                                        ram + "/.Trash-" + uid, usb + "/.Trash-" + uid}));
    // The five counted folders plus those of fuse, net and proc, sorted in among them by mount
    // point.
    EXPECT_EQ(emptied(world.env(), volumes),
              (std::vector<std::string>{world.home_trash(), fixed + "/.Trash/" + uid, fixed + "/.Trash-" + uid,
                                        fuse + "/.Trash-" + uid, net + "/.Trash-" + uid, proc + "/.Trash-" + uid,
                                        ram + "/.Trash-" + uid, usb + "/.Trash-" + uid}));
    // A drop fills only what is counted.
    for (const trash::TrashPlace& place : trash::trash_places(world.env(), volumes))
        EXPECT_EQ(place.written, place.counted) << place.path;
}

TEST(TrashDirs, ListsAFolderReachedTwoWaysOnce)
{
    // The home trash is a link to the volume's trash: one folder, counted
    // once, under the name of the folder the link leads to.
    TrashWorld world;
    // Only the last part of the home trash path becomes the link, so its parent folders have to be
    // made first.
    const std::string uid = std::to_string(::getuid());
    const std::string fixed = world.add_volume("fixed", 8, 0, "ext4");
    make_dir(fixed + "/.Trash-" + uid, 0700);
    make_dir(world.path("home/.local/share"));
    fs::create_directory_symlink(fixed + "/.Trash-" + uid, world.home_trash());
    const auto volumes = trash::list_volumes(trash::read_mount_table(world.env().mountinfo_path));
    // Naming the target and not the link gives both routes the same path, which is how one of them
    // can be dropped.
    EXPECT_EQ(counted(world.env(), volumes), std::vector<std::string>{fixed + "/.Trash-" + uid});
}

TEST(TrashDirs, ATrashWhoseFilesOrInfoIsNoRealFolderIsLeftOutAndNamed)
{
    TrashWorld world;
    const std::string uid = std::to_string(::getuid());
    const std::string fixed = world.add_volume("fixed", 8, 0, "ext4");
    const std::string usb = world.add_volume("usb", 8, 16, "vfat");
    const std::string elsewhere = world.path("elsewhere");
    make_dir(elsewhere);
    // Home: files/ is a link. Fixed volume: info/ is a plain file. USB: fine.
    make_dir(world.home_trash());
    // The link leads to an existing folder, so the refusal is due to the link itself and not to a
    // dangling target.
    fs::create_directory_symlink(elsewhere, world.home_trash() + "/files");
    make_dir(fixed + "/.Trash-" + uid, 0700);
    testing_support::write_file(fixed + "/.Trash-" + uid + "/info", "");
    // Has neither files nor info and is still accepted: missing subfolders do not make a trash
    // unusable, only ones of the wrong kind do.
    make_dir(usb + "/.Trash-" + uid, 0700);
    const auto volumes = trash::list_volumes(trash::read_mount_table(world.env().mountinfo_path));

    std::vector<trash::UnusableTrash> unusable;
    EXPECT_EQ(counted(world.env(), volumes, &unusable), std::vector<std::string>{usb + "/.Trash-" + uid});
    std::vector<std::string> named;
    for (const auto& trash : unusable)
        named.push_back(trash.path + ": " + trash.reason);
    // The path names the offending subfolder, not the trash as a whole, and the reason tells a
    // link from another kind of file. The order is that of the places, home first.
    EXPECT_EQ(named, (std::vector<std::string>{
                         world.home_trash() + "/files: A link, not a folder; this trash is left alone",
                         fixed + "/.Trash-" + uid + "/info: Not a folder; this trash is left alone"}));
    // Emptying has to skip the same two trashes; following the files link would delete what lies
    // in `elsewhere`.
    EXPECT_EQ(emptied(world.env(), volumes), std::vector<std::string>{usb + "/.Trash-" + uid});
}

}  // namespace
