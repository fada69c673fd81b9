/*
 * Gives each test a private home, data and work folder, and points both the trash code and the
 * command-line tools at them. The constructor fills one environment for calls made in the process,
 * while child processes get the same folders as variables. The free helpers look at the results
 * without following a final link.
 */
#include "tests/trash_ops/trash_fixture.h"

#include "tests/trash_ops/tool_runner.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash_ops_testing {

// The temporary folder is declared first in the class, so it exists before these paths are built
// from it.
TrashFixture::TrashFixture() : home_(tmp_ / "home"), data_(tmp_ / "home/data"), work_(tmp_ / "work")
{
    ::mkdir(home_.c_str(), 0700);
    ::mkdir(data_.c_str(), 0700);
    ::mkdir(work_.c_str(), 0700);
    env_.home = home_;
    env_.xdg_data_home = data_;
    env_.uid = ::geteuid();
    env_.mountinfo_path = "/proc/self/mountinfo";
}

std::vector<std::string> TrashFixture::tool_env() const
{
    // The bus address leads nowhere, so a tool started here cannot reach a real session bus.
    return {"XDG_DATA_HOME=" + data_, "HOME=" + home_, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
}

std::string TrashFixture::make_file(const std::string& name, const std::string& text) const
{
    const std::string path = work_ + "/" + name;
    testing_support::write_file(path, text);
    return path;
}

std::string TrashFixture::trash_list() const { return run_tool({"trash-list"}, tool_env()).out; }

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool exists_no_follow(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace trash_ops_testing
