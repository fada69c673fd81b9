/*
 * Chooses the settings path in two layers: settings_file_path decides from its arguments alone,
 * while settings_file_path_for gathers those from the file system and environment. Neither creates
 * a file or folder.
 */
#include "settings/ini/settings_path.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace ini {
namespace {

std::string_view file_name_of(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    return path + std::string(name);
}

// The view points into the environment itself, so it must be used before the variable is changed.
std::string_view env_or_empty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string ini_path_beside(std::string_view exe_path)
{
    const std::string_view name = file_name_of(exe_path);
    const std::size_t dot = name.rfind('.');
    // The dot's position counts from the start of the name, so it is shifted to the whole path:
    // "/opt/a.b/tool.x86" keeps 17 - 8 + 4 = 13 characters, "/opt/a.b/tool". A dot in a folder's
    // name has no effect.
    const std::size_t keep = dot == std::string_view::npos ? exe_path.size() : exe_path.size() - name.size() + dot;
    return std::string(exe_path.substr(0, keep)) + ".ini";
}

std::string settings_file_path(std::string_view exe_path, bool file_exists_beside, bool exe_dir_writable,
                               std::string_view xdg_config_home, std::string_view home)
{
    std::string beside = ini_path_beside(exe_path);
    if (file_exists_beside || exe_dir_writable)
        return beside;
    const std::string_view name = file_name_of(beside);
    // Relative values of $XDG_CONFIG_HOME are invalid and are ignored.
    if (xdg_config_home.starts_with('/'))
        return join(xdg_config_home, name);
    if (home.starts_with('/'))
        return join(join(home, ".config"), name);
    return beside;
}

std::string settings_file_path_for(std::string_view exe_path)
{
    const std::string beside = ini_path_beside(exe_path);
    const std::size_t slash = beside.rfind('/');
    // A bare name means the current folder; a file directly under the root needs "/" spelled out,
    // since the substring would be empty.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : beside.substr(0, slash));
    struct stat st {};
    // Any failure of stat, not just a missing file, counts as absent.
    const bool exists = ::stat(beside.c_str(), &st) == 0;
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    return settings_file_path(exe_path, exists, writable, env_or_empty("XDG_CONFIG_HOME"), env_or_empty("HOME"));
}

}  // namespace ini
