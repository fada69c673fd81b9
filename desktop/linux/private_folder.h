#pragma once

#include "base/linux/posix_io.h"

#include <optional>
#include <string>

namespace desktop {

// A folder that no other user can change: neither what it holds nor where
// its path leads.
struct PrivateFolder {
    posix::UniqueFd fd;  // open on the folder itself
    std::string path;    // its path with every link resolved
};

// Opens the folder at `path` (which must exist) when, with every link
// resolved, each folder on the way from "/" belongs to the user or to root
// and is writable by no one else, unless it is sticky (as /tmp is, where no
// one can rename another's entry), and the folder itself is the user's and
// writable by the user alone. A folder of the program's own (`ours`) that
// others may write to is closed to them (0700) rather than refused.
// Otherwise nothing, with the reason in `problem`.
std::optional<PrivateFolder> open_private_folder(const std::string& path, bool ours, std::string& problem);

}  // namespace desktop
