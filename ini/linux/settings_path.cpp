/*
 * Picks the settings file's path from the executable's path, the file system and the environment.
 * settings_file_path_for does the probing: it calls stat and access, looks up two environment
 * variables and passes the results on in a SettingsPlace. settings_file_path then decides from
 * those facts alone, without touching the disk, and its first matching rule wins. Nothing is
 * created or opened here, so the answer reflects the moment of the call.
 */
#include "ini/settings_path.h"

#include "base/linux/posix_io.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace ini {
namespace {

using posix::join;

std::string_view file_name_of(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view env_or_empty(const char* name)
{
    // getenv gives null for an unset variable, and a string_view must not be built from null. The
    // view points into the environment, so it has to be used before the variable changes.
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// The desktop entry an install puts beside <prefix>/bin/NAME:
// <prefix>/share/applications/trashlet.desktop; empty for a folder not named
// bin.
std::string installed_desktop_entry(std::string_view exe_path)
{
    const std::size_t slash = exe_path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view folder = exe_path.substr(0, slash);
    if (folder != "bin" && !folder.ends_with("/bin"))
        return {};
    // Dropping just the three letters of "bin" keeps the slash: "/home/u/.local/bin" gives
    // "/home/u/.local/", and a bare "bin" gives an empty prefix and so a relative path.
    const std::string_view prefix = folder.substr(0, folder.size() - 3);
    return std::string(prefix) + "share/applications/trashlet.desktop";
}

}  // namespace

std::string ini_path_beside(std::string_view exe_path)
{
    const std::string_view name = file_name_of(exe_path);
    const std::size_t dot = name.rfind('.');
    // The dot is sought in the file name only, so one in a folder name does not count. For
    // "/a/app.bin" this is 10 - 7 + 3 = 6, which keeps "/a/app".
    const std::size_t keep = dot == std::string_view::npos ? exe_path.size() : exe_path.size() - name.size() + dot;
    return std::string(exe_path.substr(0, keep)) + ".ini";
}

bool in_system_prefix(std::string_view path)
{
    for (const std::string_view prefix : {"/usr", "/opt", "/app", "/snap"}) {
        // The next character must be a slash, so "/usrdata/x" does not match "/usr".
        if (path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/'))
            return true;
    }
    return false;  // /usr/local lies inside /usr
}

std::string settings_file_path(const SettingsPlace& place)
{
    std::string beside = ini_path_beside(place.exe_path);
    const bool installed = place.desktop_entry_beside || in_system_prefix(place.exe_path);
    if (place.file_exists_beside || (place.exe_dir_writable && !installed))
        return beside;
    // One folder of the program's own, as the XDG base directory rules ask.
    const std::string name = "trashlet/trashlet.ini";
    // Relative values of $XDG_CONFIG_HOME are invalid and are ignored.
    if (place.xdg_config_home.starts_with('/'))
        return join(place.xdg_config_home, name);
    if (place.home.starts_with('/'))
        return join(join(place.home, ".config"), name);
    return beside;
}

std::string settings_file_path_for(std::string_view exe_path)
{
    const std::string beside = ini_path_beside(exe_path);
    const std::size_t slash = beside.rfind('/');
    // A slash at index 0 means the root folder, where substr would give an empty path.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : beside.substr(0, slash));
    struct stat st {};
    const bool exists = ::stat(beside.c_str(), &st) == 0;
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    const std::string entry = installed_desktop_entry(exe_path);
    const bool entryExists = !entry.empty() && ::stat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return settings_file_path({.exe_path = exe_path,
                               .file_exists_beside = exists,
                               .exe_dir_writable = writable,
                               .xdg_config_home = env_or_empty("XDG_CONFIG_HOME"),
                               .home = env_or_empty("HOME"),
                               .desktop_entry_beside = entryExists});
}

}  // namespace ini
