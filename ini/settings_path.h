#pragma once

#include <string>
#include <string_view>

// Where the settings file lives.
namespace ini {

// The executable's path with its extension replaced by ".ini": the part after
// the last "." of the file name goes; a name without one gets ".ini" appended.
std::string ini_path_beside(std::string_view exe_path);

// True when `path` is one of the system's install prefixes (/usr, /usr/local,
// /opt, /app, /snap) or lies inside one. Compared by whole path components.
// Never on Windows, where a program's folder says nothing of that.
bool in_system_prefix(std::string_view path);

// What the choice of the settings file depends on, gathered by the caller.
struct SettingsPlace {
    std::string_view exe_path{};
    bool file_exists_beside = false;     // the file ini_path_beside(exe_path) exists
    bool exe_dir_writable = false;       // a new file could be made beside the executable
    std::string_view xdg_config_home{};  // Linux
    std::string_view home{};             // Linux
    std::string_view appdata{};          // Windows: %APPDATA%, the user's roaming application data
    // Linux: the executable lies in <prefix>/bin and <prefix>/share/
    // applications/trashlet.desktop exists, as an install (cmake --install, a
    // package) into a prefix of the user's own such as ~/.local leaves them.
    bool desktop_entry_beside = false;
};

// The settings file: beside the executable when it already exists there, or
// when the executable's folder is writable and (Linux) the program is not
// installed (not inside a system prefix, no desktop entry beside its bin
// folder): a build run in place, a copy unpacked into a folder of the user's.
// Otherwise, on Linux (an installed program) trashlet.ini in the folder
// "trashlet" of $XDG_CONFIG_HOME, or of `home`/.config when that is unset,
// empty or not absolute; on Windows (a folder such as C:\Program Files\...)
// `appdata`\Trashlet\trashlet.ini. With neither usable it stays beside the
// executable (where a write then reports the refusal).
std::string settings_file_path(const SettingsPlace& place);

// settings_file_path with the real file system and environment
// ($XDG_CONFIG_HOME and $HOME; on Windows %APPDATA%, and the program's own
// file name rather than `exe_path` where Windows can give it).
std::string settings_file_path_for(std::string_view exe_path);

}  // namespace ini
