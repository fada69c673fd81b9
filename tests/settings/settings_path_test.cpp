#include "settings/ini/settings_path.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* name;
    std::string exe;
    bool exists_beside;
    bool dir_writable;
    std::string xdg_config_home;
    std::string home;
    std::string expected;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, ChoosesFile)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ini::settings_file_path(c.exe, c.exists_beside, c.dir_writable, c.xdg_config_home, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ini, SettingsPath, testing::Values(
    PathCase{"NoExtensionAppends", "/opt/t/Trashlet", false, true, "", "/h", "/opt/t/Trashlet.ini"},
    PathCase{"ExtensionReplaced", "/opt/t/Trashlet.exe", false, true, "", "/h", "/opt/t/Trashlet.ini"},
    PathCase{"OnlyLastExtensionReplaced", "/opt/t/Trash.let.bin", false, true, "", "/h", "/opt/t/Trash.let.ini"},
    PathCase{"DotInFolderIgnored", "/opt/t.d/Trashlet", false, true, "", "/h", "/opt/t.d/Trashlet.ini"},
    PathCase{"TrailingDot", "/opt/t/Trashlet.", false, true, "", "/h", "/opt/t/Trashlet.ini"},
    PathCase{"ExistingFileBesideWins", "/usr/bin/trashlet", true, false, "/x", "/h", "/usr/bin/trashlet.ini"},
    PathCase{"XdgConfigHome", "/usr/bin/trashlet", false, false, "/x/conf", "/h", "/x/conf/trashlet.ini"},
    PathCase{"XdgConfigHomeTrailingSlash", "/usr/bin/trashlet", false, false, "/x/conf/", "/h", "/x/conf/trashlet.ini"},
    PathCase{"HomeConfigWhenXdgUnset", "/usr/bin/trashlet.exe", false, false, "", "/home/u", "/home/u/.config/trashlet.ini"},
    PathCase{"RelativeXdgIgnored", "/usr/bin/trashlet", false, false, "conf", "/home/u", "/home/u/.config/trashlet.ini"},
    PathCase{"NothingUsableStaysBeside", "/usr/bin/trashlet", false, false, "", "", "/usr/bin/trashlet.ini"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
