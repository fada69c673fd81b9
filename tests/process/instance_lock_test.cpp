// One copy per user, wherever it is started from: the lock lies in the
// system's runtime folder of the user when that is the user's own private
// folder, else in a folder of the user's own in the home, else it is an
// abstract socket named after the user; links are resolved, and no other
// user can take the lock or hold it against the user. A later copy's
// request reaches the running copy.
#include "desktop/instance_lock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using desktop::InstanceLock;
using desktop::InstanceLockPlaces;
using testing_support::TempDir;

// Owner and group for what must belong to someone else. Giving a folder away needs privilege on
// Linux, so the cases that use this count on running as root.
constexpr uid_t kNobody = 65534;
const std::string kUid = std::to_string(::getuid());

// A lock name of this test process's own, so that parallel runs do not meet.
std::string lock_name()
{
    return "trashlet-test-lock-" + std::to_string(::getpid());
}

std::string host()
{
    utsname names{};
    ::uname(&names);
    return names.nodename;
}

bool readable_within(std::intptr_t handle, int ms)
{
    // poll skips a negative descriptor and would wait out the whole timeout.
    if (handle < 0)
        return false;
    pollfd fd{static_cast<int>(handle), POLLIN, 0};
    // A hangup or an error also counts as readable; a timeout or an interrupted poll does not.
    return ::poll(&fd, 1, ms) == 1;
}

std::string folder(const TempDir& root, const std::string& name, mode_t mode)
{
    fs::create_directories(root / name);
    ::chmod((root / name).c_str(), mode);
    return root / name;
}

std::string nobodys(const std::string& dir)
{
    ::chown(dir.c_str(), kNobody, kNobody);
    return dir;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so replacing "A" by "AA" ends after one step.
    // `from` must not be empty: it would match at each position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct PlaceCase {
    const char* name;
    // Arranges the runtime folder and the home under `root`; the places to
    // give the first and the second copy (which may reach them by other paths).
    std::function<std::pair<InstanceLockPlaces, InstanceLockPlaces>(const TempDir& root)> arrange;
    // The lock expected, with ROOT for the root folder, NAME for the lock's
    // name, HOST for the machine's and UID for the user's.
    std::string expected;
};

// gtest finds this by argument type and shows the case's name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

std::pair<InstanceLockPlaces, InstanceLockPlaces> both(InstanceLockPlaces places)
{
    return {places, places};
}

const PlaceCase kPlaces[] = {
    {"PrivateRuntimeFolder",
     [](const TempDir& root) { return both({folder(root, "runtime", 0700), folder(root, "home", 0700)}); },
     "the lock file ROOT/runtime/NAME"},
    {"RuntimeFolderReadableByOthers",
     [](const TempDir& root) { return both({folder(root, "runtime", 0755), folder(root, "home", 0700)}); },
     "the lock file ROOT/runtime/NAME"},
    {"RuntimeFolderAndALinkToIt",
     [](const TempDir& root) {
         const std::string runtime = folder(root, "runtime", 0700);
         fs::create_directory_symlink(runtime, root / "link");
         return std::pair{InstanceLockPlaces{root / "link", ""}, InstanceLockPlaces{runtime, ""}};
     },
     "the lock file ROOT/runtime/NAME"},
    {"NoRuntimeFolder", [](const TempDir& root) { return both({root / "none", folder(root, "home", 0700)}); },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"RuntimeFolderWritableByOthers",
     [](const TempDir& root) { return both({folder(root, "runtime", 0777), folder(root, "home", 0700)}); },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"RuntimeFolderOfAnotherUser",
     [](const TempDir& root) { return both({nobodys(folder(root, "runtime", 0700)), folder(root, "home", 0700)}); },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"RuntimeFolderInsideAFolderOpenToOthers",
     [](const TempDir& root) {
         folder(root, "open", 0777);
         return both({folder(root, "open/runtime", 0700), folder(root, "home", 0700)});
     },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"HomeAndALinkToIt",
     [](const TempDir& root) {
         const std::string home = folder(root, "home", 0700);
         fs::create_directory_symlink(home, root / "link");
         return std::pair{InstanceLockPlaces{"", root / "link"}, InstanceLockPlaces{"", home}};
     },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"CacheFolderIsALink",
     [](const TempDir& root) {
         const std::string home = folder(root, "home", 0700);
         fs::create_directory_symlink(folder(root, "elsewhere", 0700), home + "/.cache");
         return both({"", home});
     },
     "the lock file ROOT/elsewhere/trashlet/NAME-HOST"},
    {"LockFolderOpenToOthersIsClosed",
     [](const TempDir& root) {
         const std::string home = folder(root, "home", 0700);
         folder(root, "home/.cache/trashlet", 0777);
         return both({"", home});
     },
     "the lock file ROOT/home/.cache/trashlet/NAME-HOST"},
    {"HomeOfAnotherUser", [](const TempDir& root) { return both({"", nobodys(folder(root, "home", 0755))}); },
     "the abstract socket @NAME-UID"},
    {"NeitherFolder", [](const TempDir& root) { return both({root / "none", root / "no-home"}); },
     "the abstract socket @NAME-UID"},
};

class LockPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(LockPlace, OneCopyRunsAndALaterOneIsToldSo)
{
    const TempDir root;
    ::chmod(root.path().c_str(), 0755);
    const auto [first_places, second_places] = GetParam().arrange(root);
    const std::string name = lock_name();

    const InstanceLock first(name, first_places);
    EXPECT_FALSE(first.another_copy_runs());
    std::string expected = GetParam().expected;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"ROOT", root.path()},
                                   {"NAME", name}, {"HOST", host()}, {"UID", kUid}})
        expected = replace_all(expected, from, to);
    EXPECT_EQ(first.description(), expected);
    const InstanceLock second(name, second_places);
    EXPECT_TRUE(second.another_copy_runs());
    EXPECT_EQ(second.description(), first.description());

    // A lock folder in the home is the user's alone.
    if (expected.find("/trashlet/") != std::string::npos) {
        struct stat st{};
        const std::string lock_folder = fs::path(expected.substr(std::string("the lock file ").size())).parent_path();
        ASSERT_EQ(::stat(lock_folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// The case names become part of the gtest names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(InstanceLock, LockPlace, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Another user holds abstract socket names, as a process of nobody's here.
class Squatter {
public:
    explicit Squatter(const std::vector<std::string>& names)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        int release[2];
        if (::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(release[1]);
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(1);
            for (const std::string& taken : names) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::copy(taken.begin(), taken.end(), address.sun_path + 1);
                const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + taken.size());
                if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0)
                    ::_exit(2);
            }
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            char byte;
            [[maybe_unused]] const ssize_t r = ::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        ready_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Squatter() { let_go(); }
    bool ready() const { return ready_; }
    // The names are free again.
    void let_go()
    {
        if (pid_ <= 0)
            return;
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
};

// With neither folder to be had, a name another user holds is passed over,
// and the user's copies still find each other, also once that name is free
// again.
TEST(InstanceLock, AnAbstractSocketNameHeldByAnotherUserIsPassedOver)
{
    const TempDir root;
    const InstanceLockPlaces none{root / "none", root / "no-home"};
    const std::string name = lock_name();
    Squatter squatter({name + "-" + kUid});
    ASSERT_TRUE(squatter.ready()) << "the squatter could not bind";

    const InstanceLock first(name, none);
    EXPECT_FALSE(first.another_copy_runs());
    EXPECT_EQ(first.description(), "the abstract socket @" + name + "-" + kUid + "-1");
    const InstanceLock second(name, none);
    EXPECT_TRUE(second.another_copy_runs());
    EXPECT_EQ(second.description(), first.description());

    squatter.let_go();
    const InstanceLock third(name, none);
    EXPECT_TRUE(third.another_copy_runs()) << "the freed first name was taken beside the running copy";
    EXPECT_EQ(third.description(), first.description());
}

// The folders are the user's whatever other users hold: no name of theirs
// in the abstract namespace moves the lock.
TEST(InstanceLock, AbstractSocketNamesOfAnotherUserLeaveTheFolderLockAlone)
{
    const TempDir root;
    const std::string name = lock_name();
    std::vector<std::string> names;
    for (int n = 0; n < 8; ++n)
        names.push_back(name + "-" + kUid + (n ? "-" + std::to_string(n) : ""));
    Squatter squatter(names);
    ASSERT_TRUE(squatter.ready());
    const InstanceLockPlaces places{folder(root, "runtime", 0700), ""};
    const InstanceLock first(name, places);
    EXPECT_FALSE(first.another_copy_runs());
    EXPECT_EQ(first.description(), "the lock file " + root / "runtime/" + name);
    EXPECT_TRUE(InstanceLock(name, places).another_copy_runs());
}

struct ChannelCase {
    const char* name;
    std::function<InstanceLockPlaces(const TempDir& root)> places;
};

class ShowRequest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ShowRequest, ALaterCopysRequestReachesTheRunningCopy)
{
    const TempDir root;
    const InstanceLockPlaces places = GetParam().places(root);
    const std::string name = lock_name();

    InstanceLock running(name, places);
    ASSERT_FALSE(running.another_copy_runs());
    ASSERT_GE(running.show_requests(), 0);
    EXPECT_FALSE(running.ask_running_copy_to_show()) << "it is the running copy";
    EXPECT_FALSE(readable_within(running.show_requests(), 0));
    EXPECT_FALSE(running.take_show_requests());

    for (int start = 0; start < 2; ++start) {
        const InstanceLock later(name, places);
        ASSERT_TRUE(later.another_copy_runs());
        EXPECT_EQ(later.show_requests(), -1);
        EXPECT_TRUE(later.ask_running_copy_to_show());
        EXPECT_TRUE(readable_within(running.show_requests(), 2000));
        EXPECT_TRUE(running.take_show_requests());
        EXPECT_FALSE(running.take_show_requests()) << "taken once";
    }
}

const ChannelCase kChannels[] = {
    {"BesideTheRuntimeLock", [](const TempDir& root) { return InstanceLockPlaces{folder(root, "runtime", 0700), ""}; }},
    {"BesideTheHomeLock", [](const TempDir& root) { return InstanceLockPlaces{"", folder(root, "home", 0700)}; }},
    {"BesideALockInAFolderWithALongName",
     [](const TempDir& root) {
         return InstanceLockPlaces{"", folder(root, std::string(60, 'l') + "/" + std::string(60, 'm'), 0700)};
     }},
    {"TheAbstractSocket", [](const TempDir& root) { return InstanceLockPlaces{root / "none", root / "none"}; }},
};

INSTANTIATE_TEST_SUITE_P(InstanceLock, ShowRequest, testing::ValuesIn(kChannels),
                         [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// A socket file left by a copy that was killed does not stop the next one
// from listening, and the lock file goes with the process however it ends.
TEST(InstanceLock, AKilledCopyLeavesNothingInTheWay)
{
    const TempDir root;
    const InstanceLockPlaces places{folder(root, "runtime", 0700), ""};
    const std::string name = lock_name();
    const pid_t killed = ::fork();
    if (killed == 0) {
        const InstanceLock lock(name, places);
        ::pause();
        ::_exit(0);
    }
    for (int tries = 0; tries < 200 && !fs::exists(places.runtime_folder + "/" + name + ".sock"); ++tries)
        ::usleep(10000);
    {
        const InstanceLock later(name, places);
        EXPECT_TRUE(later.another_copy_runs());
    }
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    EXPECT_TRUE(fs::exists(places.runtime_folder + "/" + name + ".sock"));

    InstanceLock next(name, places);
    EXPECT_FALSE(next.another_copy_runs());
    const InstanceLock later(name, places);
    EXPECT_TRUE(later.ask_running_copy_to_show());
    EXPECT_TRUE(readable_within(next.show_requests(), 2000));
    EXPECT_TRUE(next.take_show_requests());
}

// The current user's places come from the user id and the password
// database, not from the environment.
TEST(InstanceLock, TheUsersPlacesIgnoreTheEnvironment)
{
    const testing_support::EnvGuard runtime("XDG_RUNTIME_DIR", "/tmp/elsewhere");
    const testing_support::EnvGuard home("HOME", "/tmp/another-home");
    const InstanceLockPlaces places = InstanceLockPlaces::of_current_user();
    EXPECT_EQ(places.runtime_folder, "/run/user/" + kUid);
    EXPECT_NE(places.home, "/tmp/another-home");
    EXPECT_FALSE(places.home.empty());
}

}  // namespace
