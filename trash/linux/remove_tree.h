#pragma once

#include "trash/linux/trash_empty.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace trash::detail {

// Removes the entry `name` of the open folder `dir_fd`: a folder with all it
// holds, anything else (links included) by unlinking it; links are never
// followed. Folders of the user's own that lack write or search permission get
// u+rwx so their contents can go. `type` is the entry's d_type (DT_UNKNOWN
// when not known). `shown_path` names the entry in failures. Returns true when
// the entry is gone (or was already missing).
bool remove_entry(int dir_fd, const char* name, unsigned char type, const std::string& shown_path,
                  std::vector<DeleteFailure>& failures);

// The device and inode of an entry when it was listed.
struct ListedIdentity {
    dev_t dev;
    ino_t ino;
};

enum class Removal {
    Gone,       // removed by this call
    Missing,    // not there any more: another program took it away
    Failed,     // not (wholly) removed; the failures say why
    NotListed,  // something else has the name now: left alone
};

// Removes `name` of `dir_fd` as remove_entry does, for an entry that the
// caller has just found to be the one it listed: `checked` is what fstatat
// (not following links) said of it. A folder is checked once more when open,
// so that another one that took its place meanwhile stays; so does a folder
// that took the place of a listed file.
Removal remove_checked_entry(int dir_fd, const char* name, const struct stat& checked,
                             const std::string& shown_path, std::vector<DeleteFailure>& failures);

// Gives the folder open on `fd`, when it is the user's own, u+rwx; false when
// it is not ours, already has them, or the change fails.
bool open_up(int fd);

// strerror for threads: the message of `error`.
std::string error_text(int error);

}  // namespace trash::detail
