#pragma once

#include "shell/trash_empty.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace shell::detail {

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
    Gone,       // removed, or already missing
    Failed,     // not (wholly) removed; the failures say why
    NotListed,  // something else has the name now: left alone
};

// Removes `name` of `dir_fd` as remove_entry does, but only while it is the
// entry that was listed; something else under its name stays.
Removal remove_listed_entry(int dir_fd, const char* name, const ListedIdentity& listed,
                            const std::string& shown_path, std::vector<DeleteFailure>& failures);

// strerror for threads: the message of `error`.
std::string error_text(int error);

}  // namespace shell::detail
