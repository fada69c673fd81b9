// One copy per user, whatever the state of the runtime and temporary
// folders: the lock lies in $XDG_RUNTIME_DIR when that is the user's own
// private folder, else in a folder of the user's own in the temporary
// folder, else it is an abstract socket named after the user; no other user
// can take it or hold it against the user. A later copy's request reaches
// the running copy.
#include "desktop/instance_lock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using testing_support::EnvGuard;
using testing_support::TempDir;

constexpr uid_t kNobody = 65534;
const std::string kUid = std::to_string(::getuid());

// A lock name of this test process's own, so that parallel runs do not meet.
std::string lock_name()
{
    return "trashlet-test-lock-" + std::to_string(::getpid());
}

bool readable_within(std::intptr_t handle, int ms)
{
    if (handle < 0)
        return false;
    pollfd fd{static_cast<int>(handle), POLLIN, 0};
    return ::poll(&fd, 1, ms) == 1;
}

struct PlaceCase {
    const char* name;
    // Arranges the runtime folder and the temporary folder under `root`;
    // returns $XDG_RUNTIME_DIR.
    std::function<std::string(const TempDir& root)> arrange;
    // The lock expected, with ROOT for the root folder and NAME for the
    // lock's name.
    std::string expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string runtime(const TempDir& root, mode_t mode)
{
    fs::create_directory(root / "runtime");
    ::chmod((root / "runtime").c_str(), mode);
    return root / "runtime";
}

void foreign_temporary_folder(const TempDir& root)
{
    fs::create_directory(root / ("tmp/trashlet-" + kUid));
    ::chown((root / ("tmp/trashlet-" + kUid)).c_str(), kNobody, kNobody);
}

const PlaceCase kPlaces[] = {
    {"PrivateRuntimeFolder", [](const TempDir& root) { return runtime(root, 0700); }, "the lock file ROOT/runtime/NAME"},
    {"RuntimeFolderReadableByOthers", [](const TempDir& root) { return runtime(root, 0755); },
     "the lock file ROOT/runtime/NAME"},
    {"MissingRuntimeFolderIsMadeAsTheToolkitWould", [](const TempDir& root) { return root / "runtime"; },
     "the lock file ROOT/runtime/NAME"},
    {"RuntimeFolderInAMissingFolder", [](const TempDir& root) { return root / "none/runtime"; },
     "the lock file ROOT/tmp/trashlet-UID/NAME"},
    {"NoRuntimeFolder", [](const TempDir&) { return std::string(); }, "the lock file ROOT/tmp/trashlet-UID/NAME"},
    {"RuntimeFolderWritableByOthers", [](const TempDir& root) { return runtime(root, 0777); },
     "the lock file ROOT/tmp/trashlet-UID/NAME"},
    {"RuntimeFolderOfAnotherUser",
     [](const TempDir& root) {
         const std::string dir = runtime(root, 0700);
         ::chown(dir.c_str(), kNobody, kNobody);
         return dir;
     },
     "the lock file ROOT/tmp/trashlet-UID/NAME"},
    {"RuntimeFolderIsALink",
     [](const TempDir& root) {
         runtime(root, 0700);
         fs::create_directory_symlink(root / "runtime", root / "link");
         return root / "link";
     },
     "the lock file ROOT/tmp/trashlet-UID/NAME"},
    {"TemporaryFolderOfAnotherUser",
     [](const TempDir& root) {
         foreign_temporary_folder(root);
         return root / "none/runtime";
     },
     "the abstract socket @NAME-UID"},
    {"TemporaryFolderIsALink",
     [](const TempDir& root) {
         fs::create_directory(root / "elsewhere");
         fs::create_directory_symlink(root / "elsewhere", root / ("tmp/trashlet-" + kUid));
         return std::string();
     },
     "the abstract socket @NAME-UID"},
};

class LockPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(LockPlace, OneCopyRunsAndALaterOneIsToldSo)
{
    const TempDir root;
    fs::create_directory(root / "tmp");
    const EnvGuard tmpdir("TMPDIR", root / "tmp");
    const std::string runtime_dir = GetParam().arrange(root);
    const std::string name = lock_name();

    const desktop::InstanceLock first(name, runtime_dir);
    EXPECT_FALSE(first.another_copy_runs());
    EXPECT_EQ(first.description(),
              replace_all(replace_all(replace_all(GetParam().expected, "ROOT", root.path()), "NAME", name), "UID", kUid));
    const desktop::InstanceLock second(name, runtime_dir);
    EXPECT_TRUE(second.another_copy_runs());
    EXPECT_EQ(second.description(), first.description());

    // Made private where it is ours to make so.
    struct stat st {};
    if (::lstat((root / ("tmp/trashlet-" + kUid)).c_str(), &st) == 0 && st.st_uid == ::getuid() && S_ISDIR(st.st_mode)) {
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

INSTANTIATE_TEST_SUITE_P(InstanceLock, LockPlace, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(InstanceLock, AnOpenTemporaryFolderOfTheUsersOwnIsClosed)
{
    const TempDir root;
    fs::create_directory(root / "tmp");
    const EnvGuard tmpdir("TMPDIR", root / "tmp");
    const std::string dir = root / ("tmp/trashlet-" + kUid);
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0777);
    const desktop::InstanceLock lock(lock_name(), "");
    EXPECT_EQ(lock.description(), "the lock file " + dir + "/" + lock_name());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Another user binds the abstract socket's name first: the user's copies
// pass it over for the next name, and still find each other there.
TEST(InstanceLock, AnAbstractSocketNameHeldByAnotherUserIsPassedOver)
{
    const TempDir root;
    fs::create_directory(root / "tmp");
    const EnvGuard tmpdir("TMPDIR", root / "tmp");
    foreign_temporary_folder(root);
    const std::string name = lock_name();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string taken = name + "-" + kUid;
        std::copy(taken.begin(), taken.end(), address.sun_path + 1);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + taken.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0)
            ::_exit(2);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the squatter could not bind";
    ::close(ready[0]);

    {
        const desktop::InstanceLock first(name, "");
        EXPECT_FALSE(first.another_copy_runs());
        EXPECT_EQ(first.description(), "the abstract socket @" + name + "-" + kUid + "-1");
        const desktop::InstanceLock second(name, "");
        EXPECT_TRUE(second.another_copy_runs());
        EXPECT_EQ(second.description(), first.description());
    }
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
}

struct ChannelCase {
    const char* name;
    bool runtime_folder;
    bool foreign_temporary_folder;
    bool long_folder_name;  // longer than a socket address holds
};

class ShowRequest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ShowRequest, ALaterCopysRequestReachesTheRunningCopy)
{
    const TempDir root;
    std::string tmp = root / "tmp";
    if (GetParam().long_folder_name)
        tmp += "/" + std::string(60, 'l') + "/" + std::string(60, 'm');
    fs::create_directories(tmp);
    const EnvGuard tmpdir("TMPDIR", tmp);
    if (GetParam().foreign_temporary_folder) {
        fs::create_directory(tmp + "/trashlet-" + kUid);
        ::chown((tmp + "/trashlet-" + kUid).c_str(), kNobody, kNobody);
    }
    const std::string runtime_dir = GetParam().runtime_folder ? runtime(root, 0700) : "";
    const std::string name = lock_name();

    desktop::InstanceLock running(name, runtime_dir);
    ASSERT_FALSE(running.another_copy_runs());
    ASSERT_GE(running.show_requests(), 0);
    EXPECT_FALSE(running.ask_running_copy_to_show()) << "it is the running copy";
    EXPECT_FALSE(readable_within(running.show_requests(), 0));
    EXPECT_FALSE(running.take_show_requests());

    for (int start = 0; start < 2; ++start) {
        const desktop::InstanceLock later(name, runtime_dir);
        ASSERT_TRUE(later.another_copy_runs());
        EXPECT_EQ(later.show_requests(), -1);
        EXPECT_TRUE(later.ask_running_copy_to_show());
        EXPECT_TRUE(readable_within(running.show_requests(), 2000));
        EXPECT_TRUE(running.take_show_requests());
        EXPECT_FALSE(running.take_show_requests()) << "taken once";
    }
}

const ChannelCase kChannels[] = {
    {"BesideTheRuntimeLock", true, false, false},
    {"BesideTheTemporaryLock", false, false, false},
    {"BesideALockInAFolderWithALongName", false, false, true},
    {"TheAbstractSocket", false, true, false},
};

INSTANTIATE_TEST_SUITE_P(InstanceLock, ShowRequest, testing::ValuesIn(kChannels),
                         [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// A socket file left by a copy that was killed does not stop the next one
// from listening, and the lock file goes with the process however it ends.
TEST(InstanceLock, AKilledCopyLeavesNothingInTheWay)
{
    const TempDir root;
    const std::string runtime_dir = runtime(root, 0700);
    const std::string name = lock_name();
    const pid_t killed = ::fork();
    if (killed == 0) {
        const desktop::InstanceLock lock(name, runtime_dir);
        ::pause();
        ::_exit(0);
    }
    for (int tries = 0; tries < 200 && !fs::exists(runtime_dir + "/" + name + ".sock"); ++tries)
        ::usleep(10000);
    {
        const desktop::InstanceLock later(name, runtime_dir);
        EXPECT_TRUE(later.another_copy_runs());
    }
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    EXPECT_TRUE(fs::exists(runtime_dir + "/" + name + ".sock"));

    desktop::InstanceLock next(name, runtime_dir);
    EXPECT_FALSE(next.another_copy_runs());
    const desktop::InstanceLock later(name, runtime_dir);
    EXPECT_TRUE(later.ask_running_copy_to_show());
    EXPECT_TRUE(readable_within(next.show_requests(), 2000));
    EXPECT_TRUE(next.take_show_requests());
}

}  // namespace
