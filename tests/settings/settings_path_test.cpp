/*
 * Checks which settings file belongs to an executable: one beside it or one in the user's
 * configuration folder. The first suite hands every fact to settings_file_path as plain values, so
 * an installation can be described without existing. The second gives settings_file_path_for
 * nothing but the executable's path, so the facts have to come from the disk and the environment.
 * Its test therefore prepares the folders, HOME and XDG_CONFIG_HOME before the call, and compares
 * the result with a path whose tokens are filled in with the real folders.
 */
#include "ini/settings_path.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using testing_support::EnvGuard;
using testing_support::TempDir;

struct PathCase {
    const char* name;
    std::string exe;
    // Outranks the other facts: a file already beside the executable stays in use even under /usr
    // and in a folder that cannot be written.
    bool exists_beside;
    // False rules out a new file beside the executable as long as a configuration folder is
    // usable. True is not enough to keep it there: root can write to /usr/bin, yet
    // InstalledUnderUsrAsRoot expects the configuration folder.
    bool dir_writable;
    // Empty stands for unset. A relative value such as "conf" is passed over as well, and home
    // decides.
    std::string xdg_config_home;
    // If this is empty too, the path beside the executable is the last resort, even in a folder
    // that cannot be written.
    std::string home;
    std::string expected;
    bool desktop_entry = false;  // <prefix>/share/applications/trashlet.desktop beside <prefix>/bin
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, ChoosesFile)
{
    const PathCase& c = GetParam();
    // Designated initializers have to follow the order in which the parameter's members are
    // declared. They also keep the three flags from being mixed up.
    EXPECT_EQ(ini::settings_file_path({.exe_path = c.exe,
                                       .file_exists_beside = c.exists_beside,
                                       .exe_dir_writable = c.dir_writable,
                                       .xdg_config_home = c.xdg_config_home,
                                       .home = c.home,
                                       .desktop_entry_beside = c.desktop_entry}),
              c.expected);
}

// The extension runs from the last dot of the file name: "Trash.let.bin" gives "Trash.let.ini", a
// dot in a folder name does not count, and a trailing dot is not doubled. A system prefix has to
// match whole components from the root, so neither /usrlocal nor /home/u/usr counts as /usr. The
// last three rows lie outside those prefixes, and there the desktop entry marks the installed
// copy.
INSTANTIATE_TEST_SUITE_P(Ini, SettingsPath, testing::Values(
    PathCase{"NoExtensionAppends", "/h/t/Trashlet", false, true, "", "/h", "/h/t/Trashlet.ini"},
    PathCase{"ExtensionReplaced", "/h/t/Trashlet.exe", false, true, "", "/h", "/h/t/Trashlet.ini"},
    PathCase{"OnlyLastExtensionReplaced", "/h/t/Trash.let.bin", false, true, "", "/h", "/h/t/Trash.let.ini"},
    PathCase{"DotInFolderIgnored", "/h/t.d/Trashlet", false, true, "", "/h", "/h/t.d/Trashlet.ini"},
    PathCase{"TrailingDot", "/h/t/Trashlet.", false, true, "", "/h", "/h/t/Trashlet.ini"},
    PathCase{"ExistingFileBesideWinsEvenInAPrefix", "/usr/bin/trashlet", true, false, "/x", "/h", "/usr/bin/trashlet.ini"},
    PathCase{"InstalledUnderUsrAsRoot", "/usr/bin/trashlet", false, true, "/x/conf", "/h", "/x/conf/trashlet/trashlet.ini"},
    PathCase{"InstalledUnderUsrLocal", "/usr/local/bin/trashlet", false, true, "/x", "/h", "/x/trashlet/trashlet.ini"},
    PathCase{"InstalledUnderOpt", "/opt/trashlet/bin/trashlet", false, true, "/x", "/h", "/x/trashlet/trashlet.ini"},
    PathCase{"FlatpakApp", "/app/bin/trashlet", false, true, "/x", "/h", "/x/trashlet/trashlet.ini"},
    PathCase{"Snap", "/snap/trashlet/7/bin/trashlet", false, true, "/x", "/h", "/x/trashlet/trashlet.ini"},
    PathCase{"PrefixIsAWholeComponent", "/usrlocal/bin/trashlet", false, true, "/x", "/h", "/usrlocal/bin/trashlet.ini"},
    PathCase{"UsrFurtherDownIsNoPrefix", "/home/u/usr/bin/trashlet", false, true, "/x", "/h", "/home/u/usr/bin/trashlet.ini"},
    PathCase{"UnwritableFolder", "/srv/t/trashlet", false, false, "/x/conf", "/h", "/x/conf/trashlet/trashlet.ini"},
    PathCase{"XdgConfigHomeTrailingSlash", "/usr/bin/trashlet", false, false, "/x/conf/", "/h", "/x/conf/trashlet/trashlet.ini"},
    PathCase{"HomeConfigWhenXdgUnset", "/usr/bin/trashlet.exe", false, false, "", "/home/u", "/home/u/.config/trashlet/trashlet.ini"},
    PathCase{"RelativeXdgIgnored", "/usr/bin/trashlet", false, false, "conf", "/home/u", "/home/u/.config/trashlet/trashlet.ini"},
    PathCase{"NothingUsableStaysBeside", "/usr/bin/trashlet", false, false, "", "", "/usr/bin/trashlet.ini"},
    PathCase{"InstalledForOneUser", "/home/u/.local/bin/trashlet", false, true, "/x", "/home/u", "/x/trashlet/trashlet.ini", true},
    PathCase{"InstalledForOneUserXdgUnset", "/home/u/.local/bin/trashlet", false, true, "", "/home/u",
             "/home/u/.config/trashlet/trashlet.ini", true},
    PathCase{"AFileBesideAnInstalledCopyStaysInUse", "/home/u/.local/bin/trashlet", true, true, "/x", "/home/u",
             "/home/u/.local/bin/trashlet.ini", true}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The same rule with real folders: what exists, what root may write (an
// immutable folder refuses even root), and real system prefixes, which are only
// looked at, never written.
struct FolderCase {
    const char* name;
    std::string exe_in;  // folder of the executable; "<tmp>" is a fresh temporary folder
    bool file_beside;    // a settings file lies beside the executable
    // The attribute is set on <tmp> itself, so a row that uses it needs "<tmp>" as exe_in, not a
    // folder below it.
    bool immutable;      // the executable's folder refuses new files
    // With false the guard gets an empty string, and the expected path moves to <home>/.config.
    bool xdg_set;
    std::string expected;  // "<tmp>", "<xdg>" and "<home>" stand for the folders
    // A desktop entry at <folder>/../share/applications/trashlet.desktop (the
    // folder is then <tmp>/bin, made here), as an install leaves it.
    bool desktop_entry = false;
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsPathOnDisk : public testing::TestWithParam<FolderCase> {};

// Replaces the first occurrence of each token. With xdg as /c/xdg, "<xdg>/trashlet/trashlet.ini"
// becomes "/c/xdg/trashlet/trashlet.ini"; a text without tokens, such as "/usr/bin", comes back
// unchanged.
std::string Expand(std::string text, const std::string& tmp, const std::string& xdg, const std::string& home)
{
    // The element type is deduced from the first entry, which is why only that one spells out
    // std::pair. The token is a plain char pointer there, hence the std::string for its length
    // below.
    for (const auto& [token, value] : {std::pair{"<tmp>", tmp}, {"<xdg>", xdg}, {"<home>", home}}) {
        if (const std::size_t at = text.find(token); at != std::string::npos)
            text.replace(at, std::string(token).size(), value);
    }
    return text;
}

TEST_P(SettingsPathOnDisk, ChoosesFile)
{
    const FolderCase& c = GetParam();
    // Two separate folders, because tmp may become immutable while HOME and XDG_CONFIG_HOME point
    // into config. Being declared before the guards, both outlive them.
    const TempDir tmp, config;
    const std::string home = config / "home";
    const std::string xdg = config / "xdg";
    const EnvGuard homeGuard("HOME", home);
    const EnvGuard xdgGuard("XDG_CONFIG_HOME", c.xdg_set ? xdg : "");
    const std::string folder = Expand(c.exe_in, tmp.path(), xdg, home);
    // Needed for "<tmp>/bin". A real prefix is not created, so a row fails at the assertion below
    // on a system that lacks it.
    if (c.exe_in.starts_with("<tmp>"))
        std::filesystem::create_directories(folder);
    if (c.desktop_entry) {
        std::filesystem::create_directories(tmp / "share/applications");
        testing_support::write_file(tmp / "share/applications/trashlet.desktop", "[Desktop Entry]\n");
    }
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::string exe = folder + "/trashlet";
    // Such a file would win over the other rules. Stopping here names the cause instead of showing
    // a puzzling mismatch of paths.
    ASSERT_FALSE(std::filesystem::exists(exe + ".ini")) << "a settings file lies in " << folder;
    // Has to come before the folder is made immutable, since no file can be created in it
    // afterwards.
    if (c.file_beside)
        testing_support::write_file(exe + ".ini", "[Config]\n");
    if (c.immutable && !testing_support::set_immutable(tmp.path(), true))
        GTEST_SKIP() << "the temporary folder's file system has no immutable attribute (chattr +i)";

    const std::string chosen = ini::settings_file_path_for(exe);
    // Undone before the check and before tmp is destroyed, because entries of an immutable folder
    // cannot be deleted.
    if (c.immutable)
        testing_support::set_immutable(tmp.path(), false);
    EXPECT_EQ(chosen, Expand(c.expected, tmp.path(), xdg, home));
}

// The last two rows share the folder and differ only in the desktop entry, so it alone moves the
// choice from <tmp>/bin to <xdg>.
INSTANTIATE_TEST_SUITE_P(Ini, SettingsPathOnDisk, testing::Values(
    FolderCase{"BuildRunInPlace", "<tmp>", false, false, true, "<tmp>/trashlet.ini"},
    FolderCase{"ExistingFileInAnUnwritableFolder", "<tmp>", true, true, true, "<tmp>/trashlet.ini"},
    FolderCase{"UnwritableFolderWithoutFile", "<tmp>", false, true, true, "<xdg>/trashlet/trashlet.ini"},
    FolderCase{"UnwritableFolderXdgUnset", "<tmp>", false, true, false, "<home>/.config/trashlet/trashlet.ini"},
    FolderCase{"InstalledToUsrBin", "/usr/bin", false, false, true, "<xdg>/trashlet/trashlet.ini"},
    FolderCase{"InstalledToUsrLocalBin", "/usr/local/bin", false, false, false, "<home>/.config/trashlet/trashlet.ini"},
    FolderCase{"InstalledToAPrefixOfTheUsers", "<tmp>/bin", false, false, true, "<xdg>/trashlet/trashlet.ini", true},
    FolderCase{"ABinFolderWithoutDesktopEntry", "<tmp>/bin", false, false, true, "<tmp>/bin/trashlet.ini", false}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
