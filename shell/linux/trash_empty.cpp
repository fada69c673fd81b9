#include "shell/trash_empty.h"

#include "shell/linux/remove_tree.h"
#include "shell/mount_table.h"
#include "shell/trash_dirs.h"
#include "shell/volumes.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace shell {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

// Closes a descriptor when it goes.
class Fd final {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

int open_folder(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Calls `visit(name, d_type)` for every entry of the folder but "." and "..".
template <typename Visit>
void for_each_entry(int at, const char* name, Visit visit)
{
    const int fd = open_folder(at, name);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        visit(std::string_view(n), entry->d_type);
    }
    ::closedir(dir);
}

TrashDirListing list_one(const std::string& trash_dir)
{
    TrashDirListing listing;
    listing.dir = trash_dir;
    const Fd trash(open_folder(AT_FDCWD, trash_dir.c_str()));
    if (!trash)
        return listing;

    // name -> index in entries, for the items that have an info file
    std::unordered_map<std::string, std::size_t> by_name;
    for_each_entry(trash.get(), "info", [&](std::string_view n, unsigned char) {
        if (n.size() <= kInfoSuffix.size() || !n.ends_with(kInfoSuffix))
            return;  // not an item's info file: not ours to delete
        std::string item(n.substr(0, n.size() - kInfoSuffix.size()));
        by_name.emplace(item, listing.entries.size());
        listing.entries.push_back({std::move(item), DT_UNKNOWN, false, true});
    });
    std::vector<TrashDirListing::Entry> orphans;
    for_each_entry(trash.get(), "files", [&](std::string_view n, unsigned char type) {
        const auto found = by_name.find(std::string(n));
        if (found != by_name.end()) {
            auto& entry = listing.entries[found->second];
            entry.has_file = true;
            entry.type = type;
        } else {
            orphans.push_back({std::string(n), type, true, false});
        }
    });
    listing.entries.insert(listing.entries.end(), std::make_move_iterator(orphans.begin()),
                           std::make_move_iterator(orphans.end()));
    struct stat st {};
    listing.has_directorysizes = ::fstatat(trash.get(), "directorysizes", &st, AT_SYMLINK_NOFOLLOW) == 0;
    return listing;
}

void empty_one(const TrashDirListing& listing, std::size_t& done, std::size_t total, const EmptyProgress& progress,
               std::vector<DeleteFailure>& failures)
{
    const Fd trash(open_folder(AT_FDCWD, listing.dir.c_str()));
    if (!trash) {
        if (errno != ENOENT && !listing.entries.empty())
            failures.push_back({listing.dir, detail::error_text(errno)});
        done += listing.entries.size();
        if (progress)
            progress(done, total);
        return;
    }
    const Fd files(open_folder(trash.get(), "files"));
    const Fd info(open_folder(trash.get(), "info"));
    const std::string files_path = listing.dir + "/files/";
    const std::string info_path = listing.dir + "/info/";

    std::string info_name;
    for (const auto& entry : listing.entries) {
        bool file_gone = true;
        if (entry.has_file) {
            if (files)
                file_gone = detail::remove_entry(files.get(), entry.name.c_str(), entry.type,
                                                 files_path + entry.name, failures);
            else {
                failures.push_back({files_path + entry.name, detail::error_text(errno)});
                file_gone = false;
            }
        }
        // The info file goes only with its item, so a trashed item that is
        // still there stays listed.
        if (entry.has_info && file_gone && info) {
            info_name.assign(entry.name).append(kInfoSuffix);
            if (::unlinkat(info.get(), info_name.c_str(), 0) != 0 && errno != ENOENT)
                failures.push_back({info_path + info_name, detail::error_text(errno)});
        }
        ++done;
        if (progress)
            progress(done, total);
    }
    if (listing.has_directorysizes && ::unlinkat(trash.get(), "directorysizes", 0) != 0 && errno != ENOENT)
        failures.push_back({listing.dir + "/directorysizes", detail::error_text(errno)});
}

}  // namespace

std::size_t TrashListing::item_count() const
{
    std::size_t n = 0;
    for (const auto& dir : dirs)
        for (const auto& entry : dir.entries)
            n += entry.has_info ? 1 : 0;
    return n;
}

std::size_t TrashListing::entry_count() const
{
    std::size_t n = 0;
    for (const auto& dir : dirs)
        n += dir.entries.size();
    return n;
}

TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs)
{
    TrashListing listing;
    for (const auto& dir : trash_dirs)
        listing.dirs.push_back(list_one(dir));
    return listing;
}

TrashListing list_user_trash_contents(const TrashEnvironment& env)
{
    const auto volumes = list_volumes(read_mount_table(env.mountinfo_path), env.sysfs_root);
    return list_trash_contents(all_user_trash_dirs(env, volumes));
}

std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress)
{
    std::vector<DeleteFailure> failures;
    const std::size_t total = listing.entry_count();
    std::size_t done = 0;
    for (const auto& dir : listing.dirs)
        empty_one(dir, done, total, progress, failures);
    return failures;
}

std::vector<DeleteFailure> delete_permanently(const std::string& path)
{
    std::vector<DeleteFailure> failures;
    // A trailing "/" would make the system follow a link to a folder.
    std::string item = path;
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    if (item.empty() || item == "/" || item == "." || item == ".." || item.ends_with("/.") || item.ends_with("/..")) {
        failures.push_back({path, detail::error_text(EINVAL)});
        return failures;
    }
    detail::remove_entry(AT_FDCWD, item.c_str(), DT_UNKNOWN, item, failures);
    return failures;
}

}  // namespace shell
