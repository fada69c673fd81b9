#pragma once

#include "trash/linux/environment.h"

#include <string>
#include <string_view>

namespace desktop {

// An XBEL document with no bookmarks, as GTK's recent manager reads it.
inline constexpr std::string_view kEmptyRecentDocuments =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n";

struct ClearRecentResult {
    bool ok = true;
    int error = 0;        // errno when not ok
    std::string message;  // readable reason when not ok
};

// $XDG_DATA_HOME/recently-used.xbel (default ~/.local/share/recently-used.xbel).
std::string recent_documents_path(const trash::TrashEnvironment& env);

// Replaces the recent-files list at `xbel_path` by an empty one: a temporary
// file in the same folder, flushed, given the old file's mode, then renamed
// over it, so readers see the old list or the empty one, never half a file.
// When the path is a link, the file it points to is replaced. A missing list
// stays missing (nothing to clear). The documents it listed are not touched.
ClearRecentResult clear_recent_documents(const std::string& xbel_path);

}  // namespace desktop
