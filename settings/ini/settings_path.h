#pragma once

#include <string>
#include <string_view>

// Where the settings file lives.
namespace ini {

// The executable's path with its extension replaced by ".ini": the part after
// the last "." of the file name goes; a name without one gets ".ini" appended.
std::string ini_path_beside(std::string_view exe_path);

// The settings file: beside the executable when that file already exists
// there or the executable's folder is writable (a build run in place);
// otherwise the same file name in $XDG_CONFIG_HOME, or in `home`/.config when
// that is unset, empty or not absolute. With neither usable it stays beside
// the executable (where a write then reports the refusal).
std::string settings_file_path(std::string_view exe_path, bool file_exists_beside, bool exe_dir_writable,
                               std::string_view xdg_config_home, std::string_view home);

// settings_file_path with the real file system and environment
// ($XDG_CONFIG_HOME, $HOME).
std::string settings_file_path_for(std::string_view exe_path);

}  // namespace ini
