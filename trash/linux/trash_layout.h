#pragma once

#include "base/linux/posix_io.h"

#include <string>
#include <string_view>

// The names inside and around a trash directory: the home trash below the
// data folder, the two trashes of a volume's top folder, and files/, info/,
// NAME.trashinfo and directorysizes inside each. Every part that counts,
// lists, writes or empties a trash builds its paths here and nowhere else.
namespace trash::trash_layout {

using posix::join;

inline constexpr std::string_view kFilesDir = "files";  // the items themselves
inline constexpr std::string_view kInfoDir = "info";    // NAME.trashinfo for each item
inline constexpr std::string_view kInfoSuffix = ".trashinfo";
inline constexpr std::string_view kDirectorySizes = "directorysizes";  // the size cache of trashed folders
// Folders being deleted, moved out of files/ first so that nobody restores
// them half deleted; GIO's trash backend keeps the same folder for the same use.
inline constexpr std::string_view kExpungedDir = "expunged";
inline constexpr std::string_view kAdminTrashName = ".Trash";  // $topdir/.Trash, shared, sticky
inline constexpr std::string_view kHomeTrashName = "Trash";    // $XDG_DATA_HOME/Trash
inline constexpr std::string_view kDefaultDataHome = ".local/share";  // below $HOME

// `trash`/files and `trash`/info.
inline std::string files_dir(std::string_view trash) { return join(trash, kFilesDir); }
inline std::string info_dir(std::string_view trash) { return join(trash, kInfoDir); }

// NAME.trashinfo, the info file of the item NAME.
inline std::string info_file_name(std::string_view item) { return std::string(item).append(kInfoSuffix); }

// $topdir/.Trash, which an administrator makes for all users.
inline std::string admin_trash(std::string_view top_dir)
{
    return join(top_dir, kAdminTrashName);
}

// $topdir/.Trash/$uid, the user's trash inside it.
inline std::string admin_user_trash(std::string_view top_dir, unsigned uid)
{
    return join(admin_trash(top_dir), std::to_string(uid));
}

// ".Trash-$uid", the name of the user's own trash in a volume's top folder.
inline std::string user_trash_name(unsigned uid)
{
    return std::string(kAdminTrashName) + "-" + std::to_string(uid);
}

// $topdir/.Trash-$uid.
inline std::string user_trash(std::string_view top_dir, unsigned uid)
{
    return join(top_dir, user_trash_name(uid));
}

}  // namespace trash::trash_layout
