#include "framework/IniFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/SysUtils.h"
#include "ini/profile_file.h"
#include "tests/support/fifo_feeder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using testing_support::FifoFeeder;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(IniFile, MissingFileReadsDefaults)
{
    const TempDir dir;
    const LogCapture log;
    for (const std::string& path : {dir / "none.ini", dir / "no-folder/none.ini", dir.path()}) {
        const TIniFile ini(path);
        EXPECT_EQ(ini.FileName(), path);
        EXPECT_EQ(ini.ReadString("Config", "Tile", "-1"), "-1");
        EXPECT_EQ(ini.ReadInteger("Config", "Interval", 5000), 5000);
        EXPECT_TRUE(ini.ReadBool("Config", "Anime", true));
        EXPECT_FALSE(ini.ReadBool("Config", "TopMost", false));
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
    // A missing file is usual; a folder in the file's place is worth a line.
    ASSERT_EQ(LogCapture::lines.size(), 1u);
    EXPECT_NE(LogCapture::lines[0].find("cannot read " + dir.path()), std::string::npos) << LogCapture::lines[0];
}

TEST(IniFile, ReadsEachKeyByItsKind)
{
    const TempDir dir;
    write_file(dir / "t.ini", "[Config]\nColor2=0x0000FF\nAnime=off\nTopMost=2\nTile=\nObject=abc\n");
    const TIniFile ini(dir / "t.ini");
    EXPECT_EQ(ini.ReadInteger("config", "color2", 16777215), 255);
    EXPECT_TRUE(ini.ReadBool("Config", "Anime", true));
    EXPECT_TRUE(ini.ReadBool("Config", "TopMost", false));
    EXPECT_EQ(ini.ReadString("Config", "Tile", "-1"), "");  // present but empty is not the default
    EXPECT_EQ(ini.ReadInteger("Config", "Object", 30), 30);
    EXPECT_EQ(ini.ReadInteger("Config", "Left", 0), 0);
}

TEST(IniFile, WritesKeepEveryOtherLineByteForByte)
{
    const TempDir dir;
    const std::string path = dir / "Trashlet.ini";
    write_file(path,
               "; Trashlet settings\r\n[Other]\r\nLeft=99\r\n\r\n[config]\r\n  left = 7\r\nTOP=3\r\n"
               "Tile=\"/a b.png\"\r\n\r\n[Last]\r\nx=1\r\n");
    TIniFile ini(path);
    ini.WriteInteger("Config", "Left", 10);
    ini.WriteInteger("Config", "Top", -5);
    ini.WriteBool("Config", "AutoUpdate", true);
    ini.WriteBool("Config", "TopMost", false);
    ini.WriteString("Config", "Tile", "");
    ini.WriteInteger("Config", "Left", 11);
    EXPECT_EQ(read_file(path),
              "; Trashlet settings\r\n[Other]\r\nLeft=99\r\n\r\n[config]\r\nleft=11\r\nTOP=-5\r\n"
              "Tile=\r\nAutoUpdate=1\r\nTopMost=0\r\n\r\n[Last]\r\nx=1\r\n");
    EXPECT_EQ(ini.ReadInteger("Other", "Left", 0), 99);
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), -5);
    EXPECT_EQ(ini.ReadString("Config", "Tile", "-1"), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Trashlet.ini"});
}

TEST(IniFile, FirstWriteCreatesFileAndFolders)
{
    const TempDir dir;
    const std::string path = dir / "config/sub/Trashlet.ini";
    TIniFile ini(path);
    ini.WriteInteger("Config", "Left", 0);
    ini.WriteInteger("Config", "Top", 0);
    ini.WriteString("Other", "Tile", "/p");
    EXPECT_EQ(read_file(path), "[Config]\nLeft=0\nTop=0\n\n[Other]\nTile=/p\n");
    EXPECT_EQ(mode_of(dir / "config"), 0700u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(path), 0666u & ~mask);
}

TEST(IniFile, ReplaceKeepsPermissionBitsAndFollowsLinks)
{
    const TempDir dir;
    const std::string target = dir / "real.ini";
    const std::string link = dir / "link.ini";
    write_file(target, "[Config]\nLeft=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("real.ini", link);
    TIniFile ini(link);
    ini.WriteInteger("Config", "Left", 2);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), "[Config]\nLeft=2\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.ini", "real.ini"}));
}

TEST(IniFile, ValueThatWouldBreakTheFileIsRefused)
{
    const TempDir dir;
    const std::string path = dir / "t.ini";
    write_file(path, "[Config]\nTile=a\n");
    TIniFile ini(path);
    try {
        ini.WriteString("Config", "Tile", "x\n[Config]\nLeft=5");
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(read_file(path), "[Config]\nTile=a\n");
}

// ---- Paths that name no settings file ------------------------------------

struct NoSettingsFileCase {
    const char* name;
    // Makes `path` the thing under test.
    std::function<void(const std::string& path)> make;
    // What must still be there after the refused write.
    std::function<void(const std::string& path)> check_untouched;
};

void PrintTo(const NoSettingsFileCase& c, std::ostream* out)
{
    *out << c.name;
}

// A sparse file of `size` bytes that begins with a Left value.
void make_sized_file(const std::string& path, off_t size)
{
    write_file(path, "[Config]\nLeft=5\n");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

std::pair<off_t, std::string> size_and_start(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    std::string start(16, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::read(fd, start.data(), start.size()), 16);
    ::close(fd);
    return {st.st_size, start};
}

constexpr off_t kTooLarge = static_cast<off_t>(ini::kMaxProfileBytes) + 1;

const NoSettingsFileCase kNoSettingsFile[] = {
    {"Fifo",
     [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     [](const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::lstat(path.c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
     }},
    {"LinkToDevZero",
     [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
     [](const std::string& path) { EXPECT_EQ(fs::read_symlink(path), "/dev/zero"); }},
    {"LargerThanTheCap",
     [](const std::string& path) { make_sized_file(path, kTooLarge); },
     [](const std::string& path) {
         EXPECT_EQ(size_and_start(path), std::make_pair(kTooLarge, std::string("[Config]\nLeft=5\n")));
     }},
};

class NoSettingsFile : public testing::TestWithParam<NoSettingsFileCase> {};

TEST_P(NoSettingsFile, ReadsAsDefaultsAndRefusesTheWrite)
{
    const TempDir dir;
    const std::string path = dir / "Trashlet.ini";
    GetParam().make(path);
    const FifoFeeder feeder(path);

    const LogCapture log;
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Config", "Left", 0), 0);
    EXPECT_TRUE(ini.ReadBool("Config", "Anime", true));
    ASSERT_EQ(LogCapture::lines.size(), 1u) << "one line for the two reads";
    EXPECT_NE(LogCapture::lines[0].find(path), std::string::npos) << LogCapture::lines[0];
    std::string message = "no error";
    try {
        ini.WriteInteger("Config", "Left", 2);
    } catch (const EIniFileException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Unable to write to " + path);
    EXPECT_FALSE(feeder.fed()) << "the reader waited for a writer";
    GetParam().check_untouched(path);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Trashlet.ini"});
}

INSTANTIATE_TEST_SUITE_P(IniFile, NoSettingsFile, testing::ValuesIn(kNoSettingsFile),
                         [](const testing::TestParamInfo<NoSettingsFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(IniFile, AFileAtTheSizeCapIsStillRead)
{
    const TempDir dir;
    make_sized_file(dir / "t.ini", static_cast<off_t>(ini::kMaxProfileBytes));
    EXPECT_EQ(TIniFile(dir / "t.ini").ReadInteger("Config", "Left", 0), 5);
}

// ---- Writes the system refuses -------------------------------------------

using testing_support::set_immutable;

// A small tmpfs on a folder of the test, unmounted whatever happens.
class TmpfsMount final {
public:
    TmpfsMount(std::string folder, const std::string& options) : folder_(std::move(folder))
    {
        fs::create_directory(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }
    bool make_read_only() const
    {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// What one refusal case sets up: the folder and file to write, the undo, and
// whether the write runs as the unprivileged user "nobody".
struct RefusalSetup {
    std::string folder;
    std::string file;
    std::shared_ptr<void> undo;  // released before the temporary folder goes
    bool as_nobody = false;
};

struct RefusalCase {
    const char* name;
    bool file_exists;
    // Prepares the case under `root`; returns nothing (and sets `skip`) when
    // this machine cannot provide it.
    std::function<std::optional<RefusalSetup>(const TempDir& root, std::string& skip)> prepare;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* kOldText = "; keep me\n[Config]\nLeft=1\n";
constexpr uid_t kNobody = 65534;

std::shared_ptr<void> on_exit(std::function<void()> undo)
{
    return std::shared_ptr<void>(nullptr, [undo = std::move(undo)](void*) { undo(); });
}

// Runs `write` in a child process as the user nobody; returns its message,
// "no error", or a description of what went wrong.
std::string refusal_as_nobody(const std::function<void()>& write)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string message = "no error";
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            message = "cannot become nobody";
        } else {
            try {
                write();
            } catch (const EIniFileException& e) {
                message = e.what();
            } catch (...) {
                message = "another exception";
            }
        }
        [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
}

// Runs `write` as the case's user (nobody, or this process's own); returns
// the message of the write's error, or "no error".
std::string message_of_write(const RefusalSetup& setup, const std::function<void()>& write)
{
    if (setup.as_nobody)
        return refusal_as_nobody(write);
    try {
        write();
    } catch (const EIniFileException& e) {
        return e.what();
    }
    return "no error";
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ReportsPathAndKeepsOldFile)
{
    const RefusalCase& c = GetParam();
    const TempDir root;
    std::string skip;
    std::optional<RefusalSetup> setup = c.prepare(root, skip);
    if (!setup)
        GTEST_SKIP() << skip;
    const std::vector<std::string> entries_before = names_in(setup->folder);

    TIniFile ini(setup->file);
    const auto write = [&ini] {
        ini.WriteInteger("Config", "Left", 2);
    };
    std::string message = message_of_write(*setup, write);
    EXPECT_EQ(message, "Unable to write to " + setup->file);
    if (c.file_exists) {
        EXPECT_EQ(read_file(setup->file), kOldText);
    }
    EXPECT_EQ(names_in(setup->folder), entries_before) << "a temporary file was left behind";
    if (c.file_exists) {
        EXPECT_EQ(ini.ReadInteger("Config", "Left", 0), 1);
    }
}

std::optional<RefusalSetup> file_in_folder(const TempDir& root, mode_t folder_mode, mode_t file_mode)
{
    const std::string folder = root / "f";
    fs::create_directory(folder);
    write_file(folder + "/Trashlet.ini", kOldText);
    ::chmod(root.path().c_str(), 0755);  // so that nobody can reach the folder
    ::chmod(folder.c_str(), folder_mode);
    ::chmod((folder + "/Trashlet.ini").c_str(), file_mode);
    return RefusalSetup{folder, folder + "/Trashlet.ini", nullptr};
}

// The same, the folder and the file being nobody's own.
std::optional<RefusalSetup> nobodys_file_in_folder(const TempDir& root, mode_t folder_mode, mode_t file_mode)
{
    auto setup = file_in_folder(root, folder_mode, file_mode);
    if (::chown(setup->folder.c_str(), kNobody, kNobody) != 0 || ::chown(setup->file.c_str(), kNobody, kNobody) != 0)
        ADD_FAILURE() << "cannot give the folder to nobody";
    setup->as_nobody = true;
    return setup;
}

const RefusalCase kRefusals[] = {
    {"FileWithoutWriteBits", true,
     [](const TempDir& root, std::string&) { return file_in_folder(root, 0755, 0444); }},
    {"FileWritableOnlyByOwner", true,
     [](const TempDir& root, std::string&) {
         // The folder lets nobody rename over the file; the file itself
         // does not let nobody write, and the replace must respect that.
         auto setup = file_in_folder(root, 0777, 0644);
         setup->as_nobody = true;
         return setup;
     }},
    {"ReadOnlyFileInFolderNotWritable", true,
     [](const TempDir& root, std::string&) {
         // Where the file would be rewritten in place, its own protection
         // still refuses the write.
         return nobodys_file_in_folder(root, 0555, 0444);
     }},
    {"NewFileInFolderNotWritable", false,
     [](const TempDir& root, std::string&) {
         auto setup = file_in_folder(root, 0755, 0666);
         fs::remove(setup->file);
         setup->as_nobody = true;
         return setup;
     }},
    {"PathIsAFolder", false,
     [](const TempDir& root, std::string&) {
         fs::create_directory(root / "Trashlet.ini");
         return std::optional<RefusalSetup>(RefusalSetup{root.path(), root / "Trashlet.ini", nullptr});
     }},
    {"ImmutableFile", true,
     [](const TempDir& root, std::string& skip) -> std::optional<RefusalSetup> {
         auto setup = file_in_folder(root, 0755, 0644);
         if (!set_immutable(setup->file, true)) {
             skip = "cannot make a file immutable here (FS_IOC_SETFLAGS)";
             return std::nullopt;
         }
         setup->undo = on_exit([file = setup->file] { set_immutable(file, false); });
         return setup;
     }},
    {"ReadOnlyMount", true,
     [](const TempDir& root, std::string& skip) -> std::optional<RefusalSetup> {
         auto mount = std::make_shared<TmpfsMount>(root / "m", "size=64k");
         if (!mount->mounted()) {
             skip = "cannot mount a tmpfs here (needs root)";
             return std::nullopt;
         }
         write_file(root / "m/Trashlet.ini", kOldText);
         if (!mount->make_read_only()) {
             skip = "cannot remount the tmpfs read-only";
             return std::nullopt;
         }
         return RefusalSetup{root / "m", root / "m/Trashlet.ini", mount};
     }},
    {"FullDisk", true,
     [](const TempDir& root, std::string& skip) -> std::optional<RefusalSetup> {
         auto mount = std::make_shared<TmpfsMount>(root / "m", "size=16k");
         if (!mount->mounted()) {
             skip = "cannot mount a tmpfs here (needs root)";
             return std::nullopt;
         }
         write_file(root / "m/Trashlet.ini", kOldText);
         // Fill every remaining block.
         const int fd = ::open((root / "m/filler").c_str(), O_WRONLY | O_CREAT, 0600);
         const std::string block(4096, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         ::close(fd);
         return RefusalSetup{root / "m", root / "m/Trashlet.ini", mount};
     }},
};

INSTANTIATE_TEST_SUITE_P(IniFile, Refusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- A folder that takes no new file, a file that may be written ---------

ino_t inode_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// The private-profile functions write the file where it is; the replace
// beside it needs a folder that takes a new file. Where the folder does not
// but the file may be written, the file is rewritten in place.
class InPlace : public testing::TestWithParam<RefusalCase> {};

TEST_P(InPlace, RewritesTheFileWhereItIs)
{
    const RefusalCase& c = GetParam();
    const TempDir root;
    std::string skip;
    std::optional<RefusalSetup> setup = c.prepare(root, skip);
    if (!setup)
        GTEST_SKIP() << skip;
    const std::vector<std::string> entries_before = names_in(setup->folder);
    const ino_t inode = inode_of(setup->file);
    const mode_t mode = mode_of(setup->file);

    TIniFile ini(setup->file);
    const auto write = [&ini] {
        ini.WriteStrings({{"Config", "Left", "2"}, {"Config", "Top", "-30"}});
    };
    std::string message = message_of_write(*setup, write);
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(read_file(setup->file), "; keep me\n[Config]\nLeft=2\nTop=-30\n");
    EXPECT_EQ(inode_of(setup->file), inode) << "the file was replaced, not rewritten";
    EXPECT_EQ(mode_of(setup->file), mode);
    EXPECT_EQ(names_in(setup->folder), entries_before) << "a file was left beside it";

    // A shorter text leaves nothing of the longer one behind it.
    const auto shorter = [&ini] { ini.WriteStrings({{"Config", "Top", "1"}}); };
    message = message_of_write(*setup, shorter);
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(read_file(setup->file), "; keep me\n[Config]\nLeft=2\nTop=1\n");
}

const RefusalCase kInPlace[] = {
    {"FolderOfTheUserNotWritable", true,
     // The tester's case: the user's own folder 0555, the user's own file 0644.
     [](const TempDir& root, std::string&) { return nobodys_file_in_folder(root, 0555, 0644); }},
    {"FolderOfAnotherUser", true,
     [](const TempDir& root, std::string&) {
         auto setup = file_in_folder(root, 0755, 0666);
         setup->as_nobody = true;
         return setup;
     }},
    {"ImmutableFolder", true,
     [](const TempDir& root, std::string& skip) -> std::optional<RefusalSetup> {
         auto setup = file_in_folder(root, 0755, 0644);
         if (!set_immutable(setup->folder, true)) {
             skip = "cannot make a folder immutable here (FS_IOC_SETFLAGS)";
             return std::nullopt;
         }
         setup->undo = on_exit([folder = setup->folder] { set_immutable(folder, false); });
         return setup;
     }},
};

INSTANTIATE_TEST_SUITE_P(IniFile, InPlace, testing::ValuesIn(kInPlace),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- Temporary files of a killed copy ------------------------------------

std::vector<std::string> temporaries_in(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : names_in(folder))
        if (name.find(".tmp-") != std::string::npos)
            found.push_back(name);
    return found;
}

// The tester's loop: a copy is killed in the middle of its saves again and
// again; each kill may leave the temporary file of the replace it was in.
// The next save removes them all, and the file is whole.
TEST(IniFile, SavesKilledInTheMiddleLeaveNoTemporaryAfterTheNextSave)
{
    const TempDir dir;
    const std::string path = dir / "Trashlet.ini";
    write_file(path, "[Config]\nLeft=0\n");
    // The settings of a real save: twelve keys, a few hundred bytes.
    const auto save = [&path](int round) {
        std::vector<TIniFile::Entry> entries;
        for (const char* key : {"Left", "Top", "AutoUpdate", "TopMost", "Tile", "Position", "Anime", "Color1",
                                "Color2", "TrayIcon", "Object", "Interval"})
            entries.push_back({"Config", key, std::to_string(round) + std::string(20, 'x')});
        TIniFile(path).WriteStrings(entries);
    };
    std::size_t left_behind = 0;
    for (int kill = 0; kill < 400; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 1;; ++round)
                save(round);
        }
        // A kill at a different moment of the save each time.
        ::usleep(static_cast<useconds_t>(200 + (kill * 37) % 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        left_behind = std::max(left_behind, temporaries_in(dir.path()).size());
    }
    RecordProperty("most_temporaries_seen", static_cast<int>(left_behind));

    save(0);
    EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Config", "Interval", ""), "0" + std::string(20, 'x'));
    EXPECT_EQ(ini.ReadString("Config", "Left", ""), "0" + std::string(20, 'x'));
}

// Only the replace's own temporary files go, and only those whose writer is
// gone; everything else in the folder stays.
TEST(IniFile, TheNextSaveRemovesOnlyTemporariesWhoseWriterIsGone)
{
    const TempDir dir;
    const std::string path = dir / "Trashlet.ini";
    write_file(path, "[Config]\nLeft=0\n");

    // A process that is gone: a child that has ended and been waited for.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // A writer that still runs.
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto stop_running = on_exit([running] {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    });
    const std::string gone_pid = std::to_string(gone);
    const std::string running_pid = std::to_string(running);
    const std::string own_pid = std::to_string(::getpid());

    const std::vector<std::string> stale = {
        ".Trashlet.ini.tmp-" + gone_pid + "-0",
        ".Trashlet.ini.tmp-" + gone_pid + "-17",
        // This process's number, on a file written long before it started:
        // an earlier copy's that had the same number.
        ".Trashlet.ini.tmp-" + own_pid + "-3",
    };
    const std::vector<std::string> kept = {
        ".Trashlet.ini.tmp-" + running_pid + "-0",  // a save in progress elsewhere
        ".Trashlet.ini.tmp-" + gone_pid,            // not the pattern
        ".Trashlet.ini.tmp-" + gone_pid + "-x",
        ".Trashlet.ini.tmp-abc-1",
        "Trashlet.ini.tmp-" + gone_pid + "-0",
        ".Other.ini.tmp-" + gone_pid + "-0",  // another file's
        "notes.txt",
    };
    for (const std::string& name : stale)
        write_file(dir / name, "half");
    for (const std::string& name : kept)
        write_file(dir / name, "keep");
    const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / stale[2]).c_str(), long_ago, 0), 0);
    // A folder and a link of the pattern are nobody's temporary file.
    fs::create_directory(dir / (".Trashlet.ini.tmp-" + gone_pid + "-5"));
    fs::create_symlink("notes.txt", dir / (".Trashlet.ini.tmp-" + gone_pid + "-6"));

    TIniFile(path).WriteInteger("Config", "Left", 3);

    std::vector<std::string> expected = kept;
    expected.push_back("Trashlet.ini");
    expected.push_back(".Trashlet.ini.tmp-" + gone_pid + "-5");
    expected.push_back(".Trashlet.ini.tmp-" + gone_pid + "-6");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_EQ(read_file(path), "[Config]\nLeft=3\n");
}

}  // namespace
