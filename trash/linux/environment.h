#pragma once

#include <cstdint>
#include <string>

namespace trash {

// Where the user's trashes and the system's volume information are. Passed in
// rather than read from the process, so tests point it at folders and mount
// tables of their own.
struct TrashEnvironment {
    std::string home;
    std::string xdg_data_home;  // empty = home + "/.local/share"
    std::uint32_t uid = 0;     // the user whose trashes these are (POSIX uid)
    std::string mountinfo_path = "/proc/self/mountinfo";
};

// $HOME (or the password database's home), $XDG_DATA_HOME when it is an
// absolute path (relative values are invalid and ignored), and the real uid.
TrashEnvironment environment_from_process();

}  // namespace trash
