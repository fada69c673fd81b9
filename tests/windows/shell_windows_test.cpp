// The Windows backend against the real shell, kernel and registry calls (run
// under Wine here; where Wine differs from Windows the test says so).
#include "desktop/instance_lock.h"
#include "desktop/windows/open_bin.h"
#include "trash/windows/recycle_bin.h"
#include "tests/windows/win_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace std::string_literals;
using trash::windows::DriveQueries;

namespace {

// A fresh folder on C: for the files a test trashes.
class TempFolder final {
public:
    // The name is fixed, so what an interrupted run left behind is cleared first.
    explicit TempFolder(const std::wstring& name)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = fs::path(temp) / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        // A destructor that throws ends the program, so a file still held by the shell is left
        // behind quietly.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // The name may lead into a subfolder, which must exist already, since ofstream creates none.
    // The stream is closed before the path is returned, so the shell can move the file at once.
    fs::path file(const std::wstring& name, const char* text = "x") const
    {
        const fs::path file = path_ / name;
        std::ofstream(file) << text;
        return file;
    }

private:
    fs::path path_;
};

std::uint64_t CountNow()
{
    return trash::windows::count_fixed_drive_bins(trash::windows::present_drives_only(trash::windows::shell_drive_queries()));
}

}  // namespace

TEST(FixedDriveCount, VisitsAToZAndSumsOnlyFixedDrivesIn64Bits)
{
    // Drive types per letter; every other letter is missing.
    const std::map<char, unsigned> types = {{'A', DRIVE_REMOVABLE}, {'C', DRIVE_FIXED}, {'D', DRIVE_CDROM},
                                            {'E', DRIVE_FIXED},     {'F', DRIVE_REMOTE}, {'G', DRIVE_RAMDISK},
                                            {'Q', DRIVE_FIXED},     {'Z', DRIVE_FIXED}};
    const std::map<char, std::uint64_t> items = {{'A', 5}, {'C', 0xFFFFFFFFull}, {'D', 7}, {'E', 3}, {'F', 11},
                                                 {'G', 13}, {'Z', 2}};  // Q's query fails
    std::string asked_type, asked_bin;
    DriveQueries queries;
    queries.drive_type = [&](const std::string& root) {
        EXPECT_EQ(root.size(), 3u);
        EXPECT_EQ(root.substr(1), ":\\");
        asked_type += root[0];
        const auto found = types.find(root[0]);
        return found == types.end() ? unsigned{DRIVE_NO_ROOT_DIR} : found->second;
    };
    queries.bin_items = [&](const std::string& root) -> std::optional<std::uint64_t> {
        asked_bin += root[0];
        const auto found = items.find(root[0]);
        if (found == items.end())
            return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(trash::windows::count_fixed_drive_bins(queries), 0xFFFFFFFFull + 3 + 2);  // wraps to 4 as 32 bits
    EXPECT_EQ(asked_type, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(asked_bin, "CEQZ");
}

TEST(FixedDriveCount, PresentDrivesOnlyAsksAboutExistingLetters)
{
    std::string asked;
    DriveQueries queries;
    queries.drive_type = [&](const std::string& root) {
        asked += root[0];
        return unsigned{DRIVE_FIXED};
    };
    queries.bin_items = [](const std::string&) { return std::optional<std::uint64_t>(1); };
    const DWORD present = GetLogicalDrives();
    const std::uint64_t total = trash::windows::count_fixed_drive_bins(trash::windows::present_drives_only(queries));
    std::string expected;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if ((present >> (letter - 'A')) & 1)
            expected += letter;
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(total, expected.size());
}

TEST(SourceList, IsDoubleNulTerminatedAndNeverShortensOrRewritesANames)
{
    const std::wstring long_name = L"C:\\" + std::wstring(300, L'n') + L".txt";
    struct Case {
        std::vector<std::wstring> paths;
        std::optional<std::string> expected;
    } cases[] = {
        {{L"C:\\a b.txt"}, "C:\\a b.txt\0\0"s},
        {{L"C:\\one", L"C:\\dir\\two"}, "C:\\one\0C:\\dir\\two\0\0"s},
        {{long_name}, std::string(long_name.begin(), long_name.end()) + std::string(2, '\0')},
        // Not in the ANSI code page: "?" would be a wildcard for other files.
        {{L"C:\\ok", L"C:\\\x0416\x0436.txt"}, std::nullopt},
        {{L"C:\\bad\0name"s}, std::nullopt},
        {{L""}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trash::windows::ansi_source_list(c.paths), c.expected) << c.paths.front().size();
}

TEST(RecycleBin, DroppedItemsAreCountedAndAConfirmationIsAsked)
{
    // Wine's bins: every root reports the whole trash; the prefix of this
    // suite has no Z: so C: is the one fixed drive.
    TempFolder folder(L"trashlet-drop");
    const fs::path a = folder.file(L"a.txt");
    const fs::path b = folder.file(L"b c.txt");
    fs::create_directories(folder.path() / L"sub");
    folder.file(L"sub\\inner.txt");
    const fs::path wide = folder.file(L"\x0416.txt");  // only SHFileOperationW can name it
    const std::uint64_t before = CountNow();
    {
        ShellDialogAnswerer no(IDNO);
        trash::windows::delete_to_recycle_bin(nullptr, {a.wstring()});
        EXPECT_GE(no.answered(), 1) << "the shell asks first";
    }
    EXPECT_TRUE(fs::exists(a)) << "declining keeps the file";
    EXPECT_EQ(CountNow(), before);
    {
        ShellDialogAnswerer yes(IDYES);
        EXPECT_EQ(trash::windows::delete_to_recycle_bin(
                      nullptr, {a.wstring(), b.wstring(), (folder.path() / L"sub").wstring()}),
                  0);
        EXPECT_EQ(trash::windows::delete_to_recycle_bin(nullptr, {wide.wstring()}), 0);
    }
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(folder.path() / L"sub"));
    EXPECT_FALSE(fs::exists(wide));
    EXPECT_EQ(CountNow(), before + 4);
}

TEST(RecycleBin, EmptyingAsksAndRemovesTrashedFiles)
{
    // Wine leaves trashed folders that hold files (a Wine fault: Windows
    // empties them); what is left after a first emptying is that rest.
    {
        ShellDialogAnswerer yes(IDYES);
        trash::windows::empty_recycle_bins(nullptr);
    }
    const std::uint64_t rest = CountNow();
    if (!RunsOnWine()) {
        EXPECT_EQ(rest, 0u);
    }
    TempFolder folder(L"trashlet-empty");
    const fs::path a = folder.file(L"gone.txt");
    {
        ShellDialogAnswerer yes(IDYES);
        ASSERT_EQ(trash::windows::delete_to_recycle_bin(nullptr, {a.wstring()}), 0);
    }
    ASSERT_EQ(CountNow(), rest + 1);
    {
        ShellDialogAnswerer no(IDNO);
        trash::windows::empty_recycle_bins(nullptr);
        EXPECT_GE(no.answered(), 1) << "flags 0: the shell asks";
    }
    EXPECT_EQ(CountNow(), rest + 1) << "declining empties nothing";
    {
        ShellDialogAnswerer yes(IDYES);
        trash::windows::empty_recycle_bins(nullptr);
    }
    EXPECT_EQ(CountNow(), rest);
}

TEST(InstanceLock, TheSecondCopyOfTheNamedMutexIsToldAnotherRuns)
{
    {
        const desktop::InstanceLock first("mxTrashletTest");
        EXPECT_FALSE(first.another_copy_runs());
        HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, "mxTrashletTest");
        EXPECT_NE(seen, nullptr) << "a named mutex marks the copy";
        if (seen)
            CloseHandle(seen);
        const desktop::InstanceLock second("mxTrashletTest");
        EXPECT_TRUE(second.another_copy_runs());
    }
    const desktop::InstanceLock after("mxTrashletTest");
    EXPECT_FALSE(after.another_copy_runs()) << "the mutex goes with its holder";
}

TEST(InstanceLock, ALaterCopysRequestToShowReachesTheRunningCopy)
{
    desktop::InstanceLock running("mxTrashletShowTest");
    ASSERT_FALSE(running.another_copy_runs());
    ASSERT_NE(running.show_requests(), -1);
    EXPECT_FALSE(running.take_show_requests()) << "nothing asked yet";
    EXPECT_FALSE(running.ask_running_copy_to_show()) << "it is the running copy";
    for (int start = 0; start < 2; ++start) {
        const desktop::InstanceLock later("mxTrashletShowTest");
        ASSERT_TRUE(later.another_copy_runs());
        EXPECT_EQ(later.show_requests(), -1);
        EXPECT_TRUE(later.ask_running_copy_to_show());
        EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(running.show_requests()), 2000), WAIT_OBJECT_0);
        EXPECT_TRUE(running.take_show_requests());
        EXPECT_FALSE(running.take_show_requests()) << "taken once";
    }
}

TEST(BinRegistration, ProbeReadsTheDefaultValueOfTheBinSubkey)
{
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TrashletTests\\Root", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &root, nullptr),
              ERROR_SUCCESS);
    const char* const kBin = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\"
                             "{645FF040-5081-101B-9F08-00AA002F954E}";
    const auto set = [&](DWORD type, const void* data, DWORD size) {
        HKEY bin = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, kBin, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bin, nullptr), ERROR_SUCCESS);
        if (data)
            RegSetValueExA(bin, "", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(bin);
    };
    const DWORD number = 1;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string value, error;
    } cases[] = {
        {"no key yet (created on the way)", [] {}, "none", ""},
        {"subkey without default value", [&] { set(REG_SZ, nullptr, 0); }, "none", ""},
        {"empty string", [&] { set(REG_SZ, "", 1); }, "", ""},
        {"the text none", [&] { set(REG_SZ, "none", 5); }, "none", ""},
        {"expandable string", [&] { set(REG_EXPAND_SZ, "%X%", 4); }, "%X%", ""},
        {"string without its NUL", [&] { set(REG_SZ, "abc", 3); }, "abc", ""},
        {"number", [&] { set(REG_DWORD, &number, sizeof number); }, "", "Invalid data type for ''"},
    };
    for (const Case& c : cases) {
        RegDeleteTreeA(root, "SOFTWARE");
        c.arrange();
        const auto probed = desktop::windows::probe_bin_registration(root);
        EXPECT_EQ(probed.value, c.value) << c.what;
        EXPECT_EQ(probed.error, c.error) << c.what;
    }
    HKEY created = nullptr;
    RegDeleteTreeA(root, "SOFTWARE");
    desktop::windows::probe_bin_registration(root);
    EXPECT_EQ(RegOpenKeyExA(root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace", 0,
                            KEY_READ, &created),
              ERROR_SUCCESS)
        << "the name-space key is created when missing";
    if (created)
        RegCloseKey(created);
    RegCloseKey(root);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\TrashletTests");
}

TEST(RecentDocuments, ClearingEmptiesTheShellsListAndKeepsTheDocuments)
{
    TempFolder folder(L"trashlet-recent");
    const fs::path document = folder.file(L"letter.txt");
    const std::string name = document.string();
    SHAddToRecentDocs(SHARD_PATHA, name.c_str());
    wchar_t recent[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_RECENT, nullptr, 0, recent), S_OK);
    const auto links = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recent, ec))
            n += entry.path().extension() == L".lnk";
        return n;
    };
    ASSERT_GE(links(), 1) << "the document was listed";
    const int listed = links();
    desktop::windows::clear_recent_documents();
    if (RunsOnWine())
        EXPECT_EQ(links(), listed) << "Wine 8 accepts the call but keeps the list; Windows clears it";
    else
        EXPECT_EQ(links(), 0);
    EXPECT_TRUE(fs::exists(document));
}
