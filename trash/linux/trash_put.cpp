#include "trash/linux/trash_put.h"

#include "base/linux/posix_io.h"
#include "trash/linux/remove_tree.h"
#include "trash/linux/mount_table.h"
#include "trash/linux/trash_choice.h"
#include "trash/linux/trash_dirs.h"
#include "trash/linux/trash_layout.h"
#include "trash/linux/trash_put_results.h"
#include "trash/linux/item_rules.h"
#include "trash/linux/trash_targets.h"
#include "trash/linux/unnamed_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trash {
namespace {

using trash_put_results::failed;
using trash_put_results::failure;
using trash_put_results::refused;

using trash_layout::kInfoSuffix;
constexpr std::size_t kNameMax = NAME_MAX;
// Items of one run in trash_all: their info files are written and share one
// flush to disk, then the items move. It is also the most info files without
// their item that a kill at any moment leaves behind (each one an item that
// every program lists and cannot find), so it stays small.
constexpr std::size_t kRunLength = 64;
// Up to this many info files in a run are flushed one by one (fsync); more
// share one flush of their file system (syncfs), which is far cheaper.
constexpr std::size_t kFlushEachUpTo = 8;
constexpr int kMaxNameTries = 100000;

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

// One item between reserving its info file and moving it.
struct Pending {
    std::optional<TrashResult> result;  // final result, once known
    Target* target = nullptr;
    std::string path;                   // the item, absolute, parent without links
    std::string base;                   // its name
    std::string path_value;             // Path= before encoding
    std::string name;                   // its name in files/
    int attempt = 1;
    posix::UniqueFd info_fd;            // open until flushed one by one
    dev_t info_dev = 0;                 // the info file written for it
    ino_t info_ino = 0;
};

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

    // The folders of the items and the mount points are looked up again for
    // each drop.
    void forget_folders()
    {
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

    // Reserves a unique name and writes the whole info file: the file is
    // written first and then linked to its name, which fails when the name
    // exists as O_EXCL would, so no reader ever sees a half-written one.
    void reserve(Pending& item, bool keep_open)
    {
        const std::string text =
            "[Trash Info]\nPath=" + encode_trash_path(item.path_value) + "\nDeletionDate=" + deletion_date() + "\n";
        UnnamedFile file(item.target->info_fd.get());
        if (const int error = file.write(text)) {
            item.result = failed(error);
            return;
        }
        for (; item.attempt <= kMaxNameTries; ++item.attempt) {
            item.name = candidate_name(item.base, item.attempt);
            const int error = file.link_as(item.name + std::string(kInfoSuffix));
            if (error == EEXIST)
                continue;
            if (error != 0) {
                item.result = failed(error);
                return;
            }
            // Its identity tells it from a file that takes the name later.
            struct stat st {};
            if (::fstat(file.fd(), &st) != 0) {
                item.result = failed(errno);
                ::unlinkat(item.target->info_fd.get(), (item.name + std::string(kInfoSuffix)).c_str(), 0);
                return;
            }
            item.info_dev = st.st_dev;
            item.info_ino = st.st_ino;
            if (keep_open)
                item.info_fd = file.take();
            return;
        }
        item.result = failed(EEXIST);
    }

    void drop_info(Pending& item)
    {
        item.info_fd.reset();
        ::unlinkat(item.target->info_fd.get(), (item.name + std::string(kInfoSuffix)).c_str(), 0);
    }

    // Flushes the info files of a run to disk before any item moves.
    void flush(std::vector<Pending>& run, std::size_t reserved)
    {
        std::map<dev_t, int> folders;  // file system -> an info/ folder on it
        for (auto& item : run) {
            if (item.result)
                continue;
            if (item.info_fd) {
                const int error = ::fsync(item.info_fd.get()) == 0 ? 0 : errno;
                item.info_fd.reset();
                if (error) {
                    drop_info(item);
                    item.result = failed(error);
                    continue;
                }
            }
            folders.emplace(item.target->dev, item.target->info_fd.get());
        }
        for (const auto& [dev, fd] : folders) {
            // fsync of the folder records the new names; syncfs writes the
            // whole run of files and names at once.
            const int error = (reserved <= kFlushEachUpTo ? ::fsync(fd) : ::syncfs(fd)) == 0 ? 0 : errno;
            if (!error)
                continue;
            for (auto& item : run)
                if (!item.result && item.target->dev == dev) {
                    drop_info(item);
                    item.result = failed(error);
                }
        }
    }

    // Reserves and flushes one item's info file on its own.
    void reserve_one(Pending& item)
    {
        reserve(item, true);
        if (item.result)
            return;
        std::vector<Pending> one;
        one.push_back(std::move(item));
        flush(one, 1);
        item = std::move(one.front());
    }

    // A run's info files are written before its first item moves, and the
    // caller may hold the run between two moves (a question to the user):
    // an emptying meanwhile takes an info file whose item has not arrived
    // for a leftover once it is old. So just before its move, the item's
    // info file is made young again, if it is still the one written for it.
    // False when it is gone or another file took its name.
    bool renew_reservation(const Pending& item) const
    {
        const std::string name = item.name + std::string(kInfoSuffix);
        const posix::UniqueFd fd(
            ::openat(item.target->info_fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            return false;
        struct stat st {};
        return ::fstat(fd.get(), &st) == 0 && st.st_dev == item.info_dev && st.st_ino == item.info_ino &&
               ::futimens(fd.get(), nullptr) == 0;
    }

    // Renames the item into files/; a name taken there meanwhile (an orphan,
    // another program) makes it try the next name. An info file lost since it
    // was reserved is written anew first, so no item arrives without one.
    void move(Pending& item)
    {
        if (!renew_reservation(item)) {
            reserve_one(item);
            if (item.result)
                return;
        }
        for (;;) {
            const int error = rename_no_replace(item.path, item.target->files_fd.get(), item.name);
            if (error == 0) {
                TrashResult result;
                result.outcome = TrashOutcome::Trashed;
                result.trashed_as = item.target->files_dir + item.name;
                result.info_file = item.target->info_dir + item.name + std::string(kInfoSuffix);
                item.result = std::move(result);
                return;
            }
            drop_info(item);
            if (error != EEXIST) {
                item.result = error == EXDEV
                                  ? failure(TrashOutcome::Failed, EXDEV,
                                            "The item lies on another mount than its trash and cannot be moved there")
                                  : failed(error);
                return;
            }
            ++item.attempt;
            reserve_one(item);
            if (item.result)
                return;
        }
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

std::vector<TrashResult> TrashPutter::trash_all(const std::vector<std::string>& paths, const ItemDone& done)
{
    state_->targets.forget_stale();
    state_->forget_folders();
    std::vector<TrashResult> results;
    results.reserve(paths.size());
    bool stopped = false;
    for (std::size_t start = 0; start < paths.size(); start += kRunLength) {
        const std::size_t end = std::min(paths.size(), start + kRunLength);
        std::vector<Pending> run(end - start);
        if (!stopped) {
            std::size_t located = 0;
            for (std::size_t i = start; i < end; ++i) {
                state_->locate(run[i - start], paths[i]);
                located += run[i - start].result ? 0 : 1;
            }
            const bool one_by_one = located <= kFlushEachUpTo;
            for (auto& item : run)
                if (!item.result)
                    state_->reserve(item, one_by_one);
            state_->flush(run, one_by_one ? 1 : located);
        }
        for (std::size_t i = start; i < end; ++i) {
            Pending& item = run[i - start];
            if (stopped) {
                if (item.target && !item.result)
                    state_->drop_info(item);
                results.push_back(failure(TrashOutcome::Skipped, 0, {}));
                continue;
            }
            if (!item.result)
                state_->move(item);
            results.push_back(std::move(*item.result));
            if (done && !done(i, results.back()))
                stopped = true;
        }
    }
    return results;
}

}  // namespace trash
