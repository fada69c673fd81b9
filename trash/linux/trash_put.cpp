#include "trash/linux/trash_put.h"

#include "base/linux/posix_io.h"
#include "trash/linux/item_rules.h"
#include "trash/linux/mount_table.h"
#include "trash/linux/trash_layout.h"
#include "trash/linux/trash_put_results.h"
#include "trash/linux/trash_targets.h"
#include "trash/linux/unnamed_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trash {
namespace {

using trash_put_results::failed;
using trash_put_results::failure;

using trash_layout::kInfoSuffix;
constexpr std::size_t kNameMax = NAME_MAX;
// Up to this many info files of a batch are flushed one by one (fsync); more
// share one flush of their file system (syncfs), which is far cheaper.
constexpr std::size_t kFlushEachUpTo = 8;
// The most items trash_all takes in one batch: their info files are written
// and share one flush, then each item is named and moved in turn. Each
// holds a descriptor until then, so a batch also stays within half the
// open-file limit.
constexpr std::size_t kMostInBatch = 1024;
constexpr std::size_t kLeastInBatch = 16;
// An info file written this many seconds or more before it is named gets the
// time of its naming.
constexpr std::time_t kRefreshAfter = 2;
constexpr int kMaxNameTries = 100000;

std::size_t batch_length()
{
    rlimit limit {};
    const rlim_t open_files = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return static_cast<std::size_t>(
        std::clamp<rlim_t>(open_files / 2, kLeastInBatch, kMostInBatch));
}

bool is_unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

// A name for files/ that leaves room for ".trashinfo" and the counter, cut
// at a character boundary of UTF-8 names.
std::string candidate_name(const std::string& base, int attempt)
{
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    const std::size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
    std::string name = base;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name + suffix;
}

// Moves without replacing anything in files/.
int rename_no_replace(const std::string& from, int files_fd, const std::string& name)
{
    if (::renameat2(AT_FDCWD, from.c_str(), files_fd, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse a replace itself: look first. The info
    // file we hold reserves the name against other trashing programs.
    struct stat st {};
    if (::fstatat(files_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(AT_FDCWD, from.c_str(), files_fd, name.c_str()) == 0 ? 0 : errno;
}

// Renames a file in `dir_fd` without replacing one of the new name, which
// other trashing programs may create at any moment: where the file system
// cannot refuse a replace itself, a second link and the old one removed.
int rename_in_folder_no_replace(int dir_fd, const std::string& from, const std::string& to)
{
    if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(dir_fd, from.c_str(), 0);
    return 0;
}

// One item on its way from the given path into the trash. Its stages, in
// order: locate, write_info, flush (with the rest of its batch),
// reserve_name and move; a stage that fails sets `result` and ends its way.
struct Pending {
    std::optional<TrashResult> result;  // final result, once known
    Target* target = nullptr;
    std::string path;                   // the item, absolute, parent without links
    std::string base;                   // its name
    std::string path_value;             // Path= before encoding
    std::unique_ptr<UnnamedFile> info;  // its info file, written, until it is named
    std::string name;                   // its name in files/, once its info file has one
    int attempt = 1;
};

// Writes the item's whole info file, still without a name: a kill from here
// until it is named leaves nothing behind.
void write_info(Pending& item, const std::string& deletion_date)
{
    const std::string text =
        "[Trash Info]\nPath=" + encode_trash_path(item.path_value) + "\nDeletionDate=" + deletion_date + "\n";
    item.info = std::make_unique<UnnamedFile>(item.target->info_fd.get());
    if (const int error = item.info->write(text)) {
        item.info.reset();
        item.result = failed(error);
    }
}

// Flushes the written info files of a batch to disk before any of them is
// named, so that no item lies in files/ with a lost or empty info file after
// a crash. The names, made just before each move, are not flushed one by one:
// a journalling file system commits a name no later than the move after it.
void flush(std::vector<Pending>& batch)
{
    const auto written = [](const Pending& item) { return !item.result && item.info; };
    const auto fail = [](Pending& item, int error) {
        item.info.reset();
        item.result = failed(error);
    };
    if (std::count_if(batch.begin(), batch.end(), written) <= static_cast<std::ptrdiff_t>(kFlushEachUpTo)) {
        for (auto& item : batch)
            if (written(item) && ::fsync(item.info->fd()) != 0)
                fail(item, errno);
        return;
    }
    std::map<dev_t, int> folders;  // file system -> an info/ folder on it
    for (const auto& item : batch)
        if (written(item))
            folders.emplace(item.target->dev, item.target->info_fd.get());
    for (const auto& [dev, fd] : folders) {
        if (::syncfs(fd) == 0)
            continue;
        const int error = errno;
        for (auto& item : batch)
            if (written(item) && item.target->dev == dev)
                fail(item, error);
    }
}

// Reserves the item's name: links its written info file to the first name
// free in info/, which fails on a name that exists as O_EXCL would, so
// nothing is replaced and no reader ever sees a half-written info file.
void reserve_name(Pending& item)
{
    // Written long ago (a question to the user held the batch): an emptying
    // takes an old info file whose item has not arrived for a leftover.
    struct stat st {};
    if (::fstat(item.info->fd(), &st) == 0 && std::time(nullptr) - st.st_mtime >= kRefreshAfter)
        ::futimens(item.info->fd(), nullptr);
    for (; item.attempt <= kMaxNameTries; ++item.attempt) {
        const std::string name = candidate_name(item.base, item.attempt);
        const int error = item.info->link_as(name + std::string(kInfoSuffix));
        if (error == EEXIST)
            continue;
        item.info.reset();
        if (error != 0) {
            item.result = failed(error);
            return;
        }
        item.name = name;
        return;
    }
    item.info.reset();
    item.result = failed(EEXIST);
}

void drop_info(const Pending& item)
{
    ::unlinkat(item.target->info_fd.get(), (item.name + std::string(kInfoSuffix)).c_str(), 0);
}

// Moves the named info file on to the next name free in info/, for an item
// whose name in files/ another file holds.
void reserve_next_name(Pending& item)
{
    const std::string old_name = item.name + std::string(kInfoSuffix);
    int error = EEXIST;
    for (++item.attempt; item.attempt <= kMaxNameTries && error == EEXIST; ++item.attempt) {
        const std::string name = candidate_name(item.base, item.attempt);
        error = rename_in_folder_no_replace(item.target->info_fd.get(), old_name, name + std::string(kInfoSuffix));
        if (error == 0) {
            item.name = name;
            return;
        }
    }
    drop_info(item);
    item.result = failed(error);
}

// Reserves the item's name and at once renames the item into files/ under
// it, so a kill at any moment leaves at most this one info file without its
// item. A name taken in files/ meanwhile (an orphan, another program) moves
// both on to the next name.
void move(Pending& item)
{
    reserve_name(item);
    while (!item.result) {
        const int error = rename_no_replace(item.path, item.target->files_fd.get(), item.name);
        if (error == 0) {
            TrashResult result;
            result.outcome = TrashOutcome::Trashed;
            result.trashed_as = item.target->files_dir + item.name;
            result.info_file = item.target->info_dir + item.name + std::string(kInfoSuffix);
            item.result = std::move(result);
        } else if (error == EEXIST) {
            reserve_next_name(item);
        } else {
            drop_info(item);
            item.result = error == EXDEV
                              ? failure(TrashOutcome::Failed, EXDEV,
                                        "The item lies on another mount than its trash and cannot be moved there")
                              : failed(error);
        }
    }
}

bool out_of_descriptors(const Pending& item)
{
    return item.result && (item.result->error == EMFILE || item.result->error == ENFILE);
}

}  // namespace

std::string encode_trash_path(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() + path.size() / 4);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || is_unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string format_deletion_date(std::time_t when)
{
    std::tm local {};
    ::localtime_r(&when, &local);
    char text[32];
    return {text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local)};
}

struct TrashPutter::State {
    TrashEnvironment env;
    std::vector<Volume> volumes;
    TrashTargets targets{env, volumes};
    ItemRules rules{env, volumes};

    // The last item's folder as given and without links: a drop's items
    // mostly share one.
    std::string last_parent;
    std::string last_parent_canonical;

    std::time_t date_second = -1;
    std::string date_text;

    const std::string& deletion_date()
    {
        const std::time_t now = std::time(nullptr);
        if (now != date_second) {
            date_second = now;
            date_text = format_deletion_date(now);
        }
        return date_text;
    }

    // The trashes, the folders of the items and the mount points are looked
    // up again for each drop.
    void begin_drop()
    {
        targets.forget_stale();
        last_parent.clear();
        last_parent_canonical.clear();
        rules.forget_mount_points();
    }

    // Finds the item, its trash and its Path= value; no change on disk yet.
    void locate(Pending& item, const std::string& given)
    {
        std::string parent;
        if ((item.result = ItemRules::normalise(given, parent, item.base)))
            return;
        if (parent != last_parent) {
            std::string resolved = posix::real_path(parent).value_or(std::string());
            if (resolved.empty()) {
                item.result = failed(errno);
                return;
            }
            last_parent = parent;
            last_parent_canonical = std::move(resolved);
        }
        item.path = (last_parent_canonical == "/" ? "" : last_parent_canonical) + "/" + item.base;

        struct stat st {};
        if (::lstat(item.path.c_str(), &st) != 0) {
            item.result = failed(errno);
            return;
        }
        Target& target = targets.target_for(item.path, st.st_dev);
        if (target.refusal) {
            item.result = *target.refusal;
            return;
        }
        if ((item.result = rules.refusal(item.path, item.base, last_parent_canonical, target, S_ISDIR(st.st_mode))))
            return;
        item.target = &target;
        item.path_value = target.top.empty() ? item.path
                          : target.top == "/" ? item.path.substr(1)
                                              : item.path.substr(target.top.size() + 1);
    }

    // The first stages for a batch: each item located and its info file
    // written, then all flushed together; nothing is named or moved yet.
    // Returns how many items the batch took: fewer when the process ran out
    // of descriptors, the rest going to the next batch.
    std::size_t prepare(std::vector<Pending>& batch, const std::string* given)
    {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            locate(batch[i], given[i]);
            if (!batch[i].result)
                write_info(batch[i], deletion_date());
            if (out_of_descriptors(batch[i]) && i > 0) {
                batch.resize(i);
                break;
            }
        }
        flush(batch);
        return batch.size();
    }
};

TrashPutter::TrashPutter(TrashEnvironment env) : state_(std::make_unique<State>())
{
    // One read of the mount table gives the volumes and the mount points that
    // the first drop's folders are checked against.
    const std::vector<MountEntry> mounts = read_mount_table(env.mountinfo_path);
    state_->volumes = list_volumes(mounts);
    std::vector<std::string> points;
    for (const auto& entry : mounts)
        points.push_back(entry.mount_point);
    state_->rules.use_mount_points(std::move(points));
    state_->env = std::move(env);
}

TrashPutter::TrashPutter(TrashEnvironment env, std::vector<Volume> volumes) : state_(std::make_unique<State>())
{
    state_->env = std::move(env);
    state_->volumes = std::move(volumes);
}

TrashPutter::~TrashPutter() = default;

TrashResult TrashPutter::trash(const std::string& path) { return trash_all({path}).front(); }

// Batches of items: each batch is prepared as a whole, then its items move
// one by one, each reported as it goes.
std::vector<TrashResult> TrashPutter::trash_all(const std::vector<std::string>& paths, const ItemDone& done)
{
    state_->begin_drop();
    std::vector<TrashResult> results;
    results.reserve(paths.size());
    const std::size_t length = batch_length();
    bool stopped = false;
    for (std::size_t start = 0; start < paths.size() && !stopped;) {
        std::vector<Pending> batch(std::min(length, paths.size() - start));
        const std::size_t taken = state_->prepare(batch, paths.data() + start);
        for (std::size_t i = 0; i < taken && !stopped; ++i) {
            if (!batch[i].result)
                move(batch[i]);
            results.push_back(std::move(*batch[i].result));
            stopped = done && !done(start + i, results.back());
        }
        start += taken;
    }
    results.resize(paths.size(), failure(TrashOutcome::Skipped, 0, {}));
    return results;
}

}  // namespace trash
