#pragma once

#include <string>
#include <string_view>

// Where a trash keeps what: the names every part that counts, lists, writes
// or empties a trash goes by, so that they all look in the same places.
namespace trash::trash_layout {

inline constexpr std::string_view kFilesDir = "files";  // the items themselves
inline constexpr std::string_view kInfoDir = "info";    // NAME.trashinfo for each item
inline constexpr std::string_view kInfoSuffix = ".trashinfo";
inline constexpr std::string_view kAdminTrashName = ".Trash";  // $topdir/.Trash, shared, sticky

// `name` in `dir`, with one "/" between them.
inline std::string join(std::string_view dir, std::string_view name)
{
    std::string path(dir);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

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
