// Where the Windows program keeps its settings: beside trashlet.exe when the
// file is there or the folder takes a new one, else in %APPDATA%\Trashlet.
#include "ini/settings_path.h"
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The facts the choice depends on, passed in as plain values, so these cases touch neither the
// disk nor the environment.
struct PlaceCase {
    const char* name;
    bool exists_beside;
    bool dir_writable;
    std::string appdata;
    std::string expected;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes; it must stay in the same namespace as PlaceCase.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowsSettingsPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(WindowsSettingsPlace, ChoosesTheFile)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(ini::settings_file_path({.exe_path = "C:\\Program Files\\Trashlet\\trashlet.exe",
                                       .file_exists_beside = c.exists_beside,
                                       .exe_dir_writable = c.dir_writable,
                                       .appdata = c.appdata}),
              c.expected);
}

const std::string kBeside = "C:\\Program Files\\Trashlet\\trashlet.ini";
const std::string kRoaming = "C:\\Users\\u\\AppData\\Roaming";

// The two flags are exists_beside and dir_writable; either one keeps the file beside the program.
// With both false %APPDATA% decides, but only as a full path: "Roaming" and "C:Roaming" depend on
// a current folder and fall back to kBeside. The names become parts of test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ini, WindowsSettingsPlace, testing::Values(
    PlaceCase{"WritableFolder", false, true, kRoaming, kBeside},
    PlaceCase{"ExistingFileInAReadOnlyFolder", true, false, kRoaming, kBeside},
    PlaceCase{"ReadOnlyFolder", false, false, kRoaming, kRoaming + "\\Trashlet\\trashlet.ini"},
    PlaceCase{"AppDataWithTrailingBackslash", false, false, kRoaming + "\\", kRoaming + "\\Trashlet\\trashlet.ini"},
    PlaceCase{"AppDataOnAShare", false, false, "\\\\server\\u", "\\\\server\\u\\Trashlet\\trashlet.ini"},
    PlaceCase{"NoAppData", false, false, "", kBeside},
    PlaceCase{"RelativeAppDataIgnored", false, false, "Roaming", kBeside},
    PlaceCase{"DriveRelativeAppDataIgnored", false, false, "C:Roaming", kBeside}
), [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// The test program's own folder takes new files: the settings stay beside it
// whatever %APPDATA% says, and finding that out leaves nothing behind.
TEST(WindowsSettingsPlace, AWritableProgramFolderKeepsTheFileBesideAndNoProbe)
{
    const testing_support::TempDir appdata;
    const testing_support::EnvGuard roaming("APPDATA", fs::path(appdata.path()).make_preferred().string());
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    const fs::path program(exe);
    const fs::path ini = fs::path(program).replace_extension(".ini");
    // An existing file would settle the choice by itself; with it gone the answer depends on
    // whether the folder takes a new one.
    fs::remove(ini);

    EXPECT_EQ(ini::settings_file_path_for("ignored.exe"), ini.string());
    for (const auto& entry : fs::directory_iterator(program.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("trashlet-write-test"), std::string::npos) << entry.path();
    // An empty folder here shows that %APPDATA% was not prepared just in case.
    EXPECT_TRUE(fs::is_empty(appdata.path()));
}

}  // namespace
