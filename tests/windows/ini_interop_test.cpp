// Our INI codec beside the real private-profile functions, byte for byte:
// reads of a table of files, and the files that writes leave. Where the two
// differ on purpose the case says why.
#include "ini/profile.h"
#include "ini/profile_file.h"
#include "ini/settings_path.h"

#include "tests/windows/win_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stands for "no such key" on both sides: the real function gets it as its default and OursRead
// puts it in for an empty optional. The leading control byte keeps a missing key apart from an
// empty value, which reads as "". The hex escape ends at 01, since "m" is no hex digit.
constexpr const char* kMissing = "\x01missing";

// CaseFile("read0") gives read0.ini in a folder under the user's temp path. That folder outlives
// the run, so a test must remove or overwrite its file before relying on what is in it.
fs::path CaseFile(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const fs::path folder = fs::path(temp) / "trashlet-ini-interop";
    fs::create_directories(folder);
    // A file name of its own per case: the profile functions keep files in
    // a cache of their own.
    return folder / (name + ".ini");
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // Binary mode keeps "\n" from being written as "\r\n", which would spoil the LF cases. The
    // unnamed stream closes at the end of the statement, so the bytes are on file before anyone
    // opens it again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const fs::path& path)
{
    // Binary again, so that CR LF is compared as it stands. A file that cannot be opened reads as
    // empty text, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string RealRead(const fs::path& file, const char* section, const char* key)
{
    // The real function fills at most size - 1 characters and ends them with a NUL, so 2048 bytes
    // let 2047 through. The two long rows of kReads rest on this size.
    std::string buffer(2048, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key, kMissing, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.string().c_str());
    // The count returned leaves out the closing NUL, so this cuts off the NUL and the unused rest;
    // without it no comparison would be equal.
    buffer.resize(n);
    return buffer;
}

std::string OursRead(const std::string& text, const char* section, const char* key)
{
    // Parses the text straight from memory, so a read case tests the parser alone and not the file
    // functions.
    return ini::Profile(text).read(section, key).value_or(kMissing);
}

// For failure messages only; the comparisons use the raw strings. Line ends and NULs are spelled
// out so that a difference in them can be seen, and the escaped text is cut after 120 characters
// so the 2047-character cases stay readable.
std::string Visible(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out.size() > 120 ? out.substr(0, 120) + "..." : out;
}

struct ReadCase {
    const char* name;
    // The whole file. When it is empty the test removes the file instead of writing one, so the
    // real function meets a missing file while ours parses "".
    std::string text;
    const char* section;
    const char* key;
    // What the real function gives where ours differs on purpose, and why.
    const char* real_differs = nullptr;
    // Belongs with real_differs: it is printed when the two sides turn out to agree after all.
    const char* why = nullptr;
};

// Longer than the 2047 characters RealRead has room for. It has to stay above kReads, whose rows
// copy it while the file's globals are set up in order.
const std::string kLong(2100, 'v');

// No row needs an expected value: with real_differs left null, the real function's answer is what
// ours has to equal. The long rows test the limit from both sides: 2047 characters just fit
// RealRead's buffer, 2100 must come back cut to 2047 by our codec too.
const ReadCase kReads[] = {
    {"plain", "[Config]\r\nLeft=10\r\n", "Config", "Left"},
    {"case of names", "[cONFIG]\r\nlEFT=5\r\n", "Config", "LEFT"},
    {"blanks around", "[Config]\r\n  Left  =   7  \r\n", "Config", "Left"},
    {"tabs around", "[Config]\r\n\tLeft\t=\t8\t\r\n", "Config", "Left"},
    {"double quotes", "[Config]\r\nTile=\"C:\\a b.bmp\"\r\n", "Config", "Tile"},
    {"single quotes", "[Config]\r\nTile='x y'\r\n", "Config", "Tile"},
    {"quotes and blanks", "[Config]\r\nTile=  \" x \"  \r\n", "Config", "Tile"},
    {"one quote", "[Config]\r\nTile=\"abc\r\n", "Config", "Tile"},
    {"mixed quotes", "[Config]\r\nTile=\"abc'\r\n", "Config", "Tile"},
    {"quote inside", "[Config]\r\nTile=a\"b\"\r\n", "Config", "Tile"},
    {"empty value", "[Config]\r\nTile=\r\n", "Config", "Tile"},
    {"equals in value", "[Config]\r\nTile=a=b\r\n", "Config", "Tile"},
    {"2047 characters", "[Config]\r\nTile=" + std::string(2047, 'w') + "\r\n", "Config", "Tile"},
    {"2100 characters cut to 2047", "[Config]\r\nTile=" + kLong + "\r\n", "Config", "Tile"},
    {"duplicate key: the first", "[Config]\r\nLeft=1\r\nLeft=2\r\n", "Config", "Left"},
    {"duplicate section: the first", "[Config]\r\nTop=1\r\n[Other]\r\n[Config]\r\nLeft=2\r\n", "Config", "Left"},
    {"other section", "[Other]\r\nLeft=3\r\n[Config]\r\nTop=4\r\n", "Config", "Left"},
    {"key before any section", "Left=3\r\n[Config]\r\n", "Config", "Left"},
    {"comment", "[Config]\r\n;Left=3\r\n", "Config", "Left"},
    {"blanks around section name", "[ Config ]\r\nLeft=6\r\n", "Config", "Left"},
    {"LF endings", "[Config]\nLeft=9\n", "Config", "Left"},
    {"no final line ending", "[Config]\r\nLeft=11", "Config", "Left"},
    {"missing file section", "", "Config", "Left"},
    {"line without equals", "[Config]\r\nLeft\r\n", "Config", "Left"},
};

// Wine writes the whole file anew from what it parsed: blank lines go, blanks
// around "=" of other keys go, every line ends in CR LF. Windows edits the
// line it writes and keeps the others as they were, which is what the
// settings file needs (other keys and comments kept as they are).
constexpr const char* kWineRewrites = "Wine rewrites the other lines";

// One write of value under section and key, done by both sides to the same starting text, after
// which the two files are compared whole.
struct WriteCase {
    const char* name;
    std::string text;  // the file before; nothing written when empty
    const char* section;
    const char* key;
    const char* value;
    // The whole file as Wine leaves it, not just the value. It counts only under Wine; on Windows
    // the row is compared byte for byte like the others.
    const char* real_differs = nullptr;
    const char* why = nullptr;
};

// A row without real_differs must match under Wine as well. In "comments and other keys kept" Wine
// turns "Odd = q " into "Odd=q", so that row spells out Wine's file and requires ours to be
// different.
const WriteCase kWrites[] = {
    {"new file", "", "Config", "Left", "10"},
    {"replace keeps the key's spelling", "[config]\r\nLEFT=1\r\nTop=2\r\n", "Config", "Left", "5"},
    {"add to a section followed by another", "[Config]\r\nLeft=1\r\n\r\n[Other]\r\nx=y\r\n", "Config", "Top", "3",
     "[Config]\r\nLeft=1\r\nTop=3\r\n[Other]\r\nx=y\r\n", kWineRewrites},
    {"add a section", "[Other]\r\nx=y\r\n", "Config", "Left", "0", "[Other]\r\nx=y\r\n[Config]\r\nLeft=0\r\n",
     "ours puts a blank line before a new section; both read back the same"},
    {"add a section after a blank line", "[Other]\r\nx=y\r\n\r\n", "Config", "Left", "0",
     "[Other]\r\nx=y\r\n[Config]\r\nLeft=0\r\n", kWineRewrites},
    {"comments and other keys kept", "; note\r\n[Config]\r\n; about Left\r\nLeft=1\r\nOdd = q \r\n", "Config", "Left",
     "2", "; note\r\n[Config]\r\n; about Left\r\nLeft=2\r\nOdd=q\r\n", kWineRewrites},
    {"value written as it is", "[Config]\r\nTile=a\r\n", "Config", "Tile", "C:\\x y.bmp"},
    {"LF file", "[Config]\nLeft=1\n", "Config", "Top", "2", "[Config]\r\nLeft=1\r\nTop=2\r\n", kWineRewrites},
    {"no final line ending", "[Config]\r\nLeft=1", "Config", "Top", "2"},
};

}  // namespace

TEST(IniInterop, ReadsGiveWhatGetPrivateProfileStringGives)
{
    int index = 0;
    for (const ReadCase& c : kReads) {
        // The row's number names the file, as a case name like "duplicate key: the first" holds a
        // colon, which a Windows file name cannot.
        const fs::path file = CaseFile("read" + std::to_string(index++));
        // An earlier run may have left a file under this number, so skipping the write would not
        // be enough to make it missing.
        if (c.text.empty())
            fs::remove(file);
        else
            WriteBytes(file, c.text);
        const std::string real = RealRead(file, c.section, c.key);
        const std::string ours = OursRead(c.text, c.section, c.key);
        // Two checks guard a noted difference: the real function must still give the noted text,
        // and ours must still differ from it. When the two come to agree the second one fails, and
        // the note has to go.
        if (c.real_differs) {
            EXPECT_EQ(real, c.real_differs) << c.name;
            EXPECT_NE(ours, real) << c.name << ": no longer differs (" << c.why << ")";
        } else {
            EXPECT_EQ(ours, real) << c.name << "\n  ours: " << Visible(ours) << "\n  real: " << Visible(real);
        }
    }
}

TEST(IniInterop, WritesLeaveTheFileWritePrivateProfileStringLeaves)
{
    int index = 0;
    for (const WriteCase& c : kWrites) {
        const fs::path real_file = CaseFile("write-real" + std::to_string(index));
        // Both files of a row share one number, so the index moves on only here, at its second
        // use.
        const fs::path our_file = CaseFile("write-ours" + std::to_string(index++));
        fs::remove(real_file);
        fs::remove(our_file);
        if (!c.text.empty())
            WriteBytes(real_file, c.text);
        // ASSERT_ leaves the whole test, so a refused write here also skips the rows after it.
        ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, real_file.string().c_str())) << c.name;
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, real_file.string().c_str());  // flush the cache

        // our_file was removed just above, so each row passes through the reading of a file that
        // does not exist; that must not throw and serves as the start of the "new file" row. For
        // the other rows the profile is then replaced by one parsed from the row's text, which is
        // never written to our_file beforehand.
        ini::Profile profile(ini::read_profile_file_for_update(our_file.string()));
        if (!c.text.empty())
            profile = ini::Profile(c.text);
        profile.write(c.section, c.key, c.value);
        ini::replace_profile_file(our_file.string(), profile.text());

        const std::string real = ReadBytes(real_file);
        const std::string ours = ReadBytes(our_file);
        if (c.real_differs && RunsOnWine()) {
            EXPECT_EQ(real, c.real_differs) << c.name;
            EXPECT_NE(ours, real) << c.name << ": no longer differs (" << c.why << ")";
        } else {
            EXPECT_EQ(ours, real) << c.name << "\n  ours: " << Visible(ours) << "\n  real: " << Visible(real);
        }
    }
}

TEST(IniReplace, ReplacesWholeAndRefusesWhatAWriteWouldBeRefused)
{
    const fs::path file = CaseFile("replace");
    fs::remove(file);
    ini::replace_profile_file(file.string(), "[Config]\r\nLeft=1\r\n");
    EXPECT_EQ(ReadBytes(file), "[Config]\r\nLeft=1\r\n") << "a new file";
    ini::replace_profile_file(file.string(), "[Config]\r\nLeft=2\r\n");
    EXPECT_EQ(ReadBytes(file), "[Config]\r\nLeft=2\r\n") << "an existing file";

    // The same file goes through the refusals one after another, and its bytes are compared again
    // after this one and after the one for a file in use, to show that a refused save changes
    // nothing.
    SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_THROW(ini::replace_profile_file(file.string(), "changed"), std::system_error) << "read-only";
    // Lifts the mark again; the steps below and the fs::remove at the start of the next run need a
    // file that can be changed.
    SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(file), "[Config]\r\nLeft=2\r\n");

    const fs::path big = CaseFile("too-large");
    // One byte over the limit, so the size alone must be what refuses it. The plain read answers
    // with an empty result, while the read for an update throws, so a caller about to save gets no
    // text to build a new file on.
    WriteBytes(big, std::string(ini::kMaxProfileBytes + 1, ';'));
    EXPECT_FALSE(ini::read_profile_file(big.string())) << "larger than a settings file is";
    EXPECT_THROW(ini::read_profile_file_for_update(big.string()), std::system_error);
    fs::remove(big);

    const fs::path folder = CaseFile("a-folder");
    // A folder standing where the file should be. It stays after the test, and create_directories
    // accepts it on the next run.
    fs::create_directories(folder);
    EXPECT_THROW(ini::replace_profile_file(folder.string(), "x"), std::system_error) << "a folder";

    // A file held open without sharing cannot be replaced; it stays whole.
    HANDLE held = CreateFileA(file.string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(ini::replace_profile_file(file.string(), "changed"), std::system_error) << "in use";
    // Must come before ReadBytes: the handle was opened with share mode 0, which would keep that
    // read out too.
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(file), "[Config]\r\nLeft=2\r\n");

    // Looks through the whole folder after all the refusals, so a temporary file left by one of
    // them shows up here, whichever it was.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
}

// A copy killed in the middle of a save leaves its temporary file; the next
// save removes those whose writer is gone, and nothing else.
TEST(IniReplace, TheNextSaveRemovesTemporariesWhoseWriterIsGone)
{
    const fs::path file = CaseFile("stale");
    const fs::path folder = file.parent_path();
    WriteBytes(file, "[Config]\r\nLeft=1\r\n");
    const std::string own = std::to_string(GetCurrentProcessId());
    const std::string base = file.filename().string() + ".tmp-";
    // The names are the file's own name, ".tmp-", a process number, "-" and a further number, such
    // as stale.ini.tmp-4294967292-0. The second has this running process's number and becomes
    // stale only through the old write time set below.
    const std::vector<std::string> stale = {base + "4294967292-0", base + own + "-7"};
    // Near misses that must survive: a fresh file with this process's number, one whose process
    // part is no number, one without the last part, and one without the ".tmp-" prefix. The first
    // differs from stale[1] only in its last digit and its write time, so the time has to decide.
    const std::vector<std::string> kept = {base + own + "-8", base + "abc-1", base + own, "stale.txt"};
    for (const auto& name : stale)
        WriteBytes(folder / name, "half");
    for (const auto& name : kept)
        WriteBytes(folder / name, "keep");
    // This process's number on a file written long before it started: an
    // earlier copy's that had the same number.
    HANDLE old = CreateFileA((folder / stale[1]).string().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    // FILETIME takes its low half first, so the second value is the high half, which makes the
    // time far older than this process.
    const FILETIME long_ago{0, 0x01c00000};
    ASSERT_TRUE(SetFileTime(old, nullptr, nullptr, &long_ago));
    // The handle shares nothing, so the save below could not remove the file while it is open.
    CloseHandle(old);

    ini::replace_profile_file(file.string(), "[Config]\r\nLeft=2\r\n");
    EXPECT_EQ(ReadBytes(file), "[Config]\r\nLeft=2\r\n");
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    // Removed once checked, because the test above fails on any name with ".tmp-" in this shared
    // folder, also on its next run.
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
        fs::remove(folder / name);
    }
}

TEST(SettingsPath, TheFileLiesBesideTheExecutableWithItsExtensionReplaced)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string expected = exe;
    // Cuts from the last dot to the end: C:\t\tests.exe becomes C:\t\tests.ini. The program's name
    // needs a dot, since replace throws when rfind finds none.
    expected.replace(expected.rfind('.'), std::string::npos, ".ini");
    // The argument names a different program on purpose: the answer has to follow the running
    // module and not the path handed in.
    EXPECT_EQ(ini::settings_file_path_for("C:/elsewhere/other.exe"), expected);

    // The dot in the folder "a.b" must not pass for the start of an extension, so ".ini" is added
    // at the end. In the next case only the last of two dots starts the extension.
    EXPECT_EQ(ini::ini_path_beside("C:\\a.b\\trashlet"), "C:\\a.b\\trashlet.ini");
    EXPECT_EQ(ini::ini_path_beside("C:\\x\\trash.let.exe"), "C:\\x\\trash.let.ini");
}
