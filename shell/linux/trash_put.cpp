#include "shell/linux/trash_put.h"

#include "base/linux/posix_io.h"
#include "shell/linux/remove_tree.h"
#include "shell/linux/mount_table.h"
#include "shell/linux/trash_choice.h"
#include "shell/linux/trash_dirs.h"
#include "shell/linux/trash_layout.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace shell {
namespace {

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

TrashResult failure(TrashOutcome outcome, int error, std::string message)
{
    TrashResult result;
    result.outcome = outcome;
    result.error = error;
    result.message = std::move(message);
    return result;
}

TrashResult failed(int error) { return failure(TrashOutcome::Failed, error, detail::error_text(error)); }

TrashResult refused(std::string message) { return failure(TrashOutcome::Failed, EINVAL, std::move(message)); }

int open_folder(int at, const char* name, bool follow)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

// mkdir -p with mode 0700 for every folder it makes; false with errno set.
bool make_folders(const std::string& path)
{
    const int error = posix::make_dirs(path, 0700);
    errno = error;
    return error == 0;
}

std::string canonical(const std::string& path)
{
    return posix::real_path(path).value_or(std::string());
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

// A new file in a folder, written in full before it gets its name: made
// without a name (O_TMPFILE) or, where the file system cannot do that, under
// a temporary name no reader looks at. A crash while it is written leaves
// nothing (or only the temporary name) behind.
class UnnamedFile final {
public:
    explicit UnnamedFile(int dir_fd) : dir_fd_(dir_fd) {}
    ~UnnamedFile() { drop_temporary_name(); }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Creates the file (mode 0600) with `text`; 0 or the errno of the failure.
    int write(std::string_view text)
    {
        // Linking a file made without a name goes through /proc.
        static const bool can_link_unnamed = ::access("/proc/self/fd", F_OK) == 0;
        fd_.reset(can_link_unnamed ? ::openat(dir_fd_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600) : -1);
        if (!fd_) {
            if (can_link_unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
            if (const int error = open_temporary())
                return error;
        }
        return posix::write_all(fd_.get(), text);
    }

    // Gives the file `name` in the folder: 0, EEXIST when the name is
    // taken (nothing is replaced), or another errno.
    int link_as(const std::string& name)
    {
        const int linked = temporary_name_.empty()
            ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd_.get())).c_str(), dir_fd_, name.c_str(),
                       AT_SYMLINK_FOLLOW)
            : ::linkat(dir_fd_, temporary_name_.c_str(), dir_fd_, name.c_str(), 0);
        if (linked != 0)
            return errno;
        drop_temporary_name();
        return 0;
    }

    int fd() const { return fd_.get(); }

    // The file's descriptor, now the caller's.
    posix::UniqueFd take() { return std::move(fd_); }

private:
    int open_temporary()
    {
        static std::atomic<unsigned> counter {0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary_name_ = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            fd_.reset(::openat(dir_fd_, temporary_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0600));
            if (fd_)
                return 0;
            if (errno != EEXIST)
                break;
        }
        const int error = errno;
        temporary_name_.clear();
        return error;
    }

    void drop_temporary_name()
    {
        if (!temporary_name_.empty())
            ::unlinkat(dir_fd_, temporary_name_.c_str(), 0);
        temporary_name_.clear();
    }

    int dir_fd_;
    posix::UniqueFd fd_;
    std::string temporary_name_;
};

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

// A trash that items of one volume go to, or why there is none.
struct Target {
    std::optional<TrashResult> refusal;  // set when this volume cannot take items
    std::string dir;                     // the trash directory, without links
    std::string files_dir;
    std::string info_dir;
    std::string top;                     // volume top for relative Path=; empty in the home trash
    posix::UniqueFd info_fd;
    posix::UniqueFd files_fd;
    dev_t dev = 0;
};

// Errors after which no trash can exist on a volume as it is: a read-only
// file system, no permission, a file system without the operations a trash
// needs, a name taken by a folder that is not the user's. Anything else (a
// full disk, an I/O error, too many open files) may pass, so the item is
// not offered for deletion for good.
bool rules_out_a_trash(int error)
{
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOSYS:
        return true;
    default:
        return false;
    }
}

// Why a trash cannot take items: no trash on that volume for a lasting
// reason, or a failure with its cause.
TrashResult no_trash(int error, const std::string& context = {})
{
    if (rules_out_a_trash(error))
        return failure(TrashOutcome::NoTrashHere, error, "No trash can be used on its volume: " + detail::error_text(error));
    return failure(TrashOutcome::Failed, error, context + detail::error_text(error));
}

// Opens info/ and files/ of `dir`, making them when missing. A link is
// followed only for the trash folder itself (`follow_root`); files/ and info/
// must be real folders.
void open_trash_folders(Target& target, const std::string& dir, bool follow_root)
{
    if (const auto problem = trash_layout_problem(dir)) {
        target.refusal = failure(TrashOutcome::Failed, ENOTDIR, problem->path + ": " + problem->reason);
        return;
    }
    const posix::UniqueFd trash_fd(open_folder(AT_FDCWD, dir.c_str(), follow_root));
    if (!trash_fd) {
        target.refusal = no_trash(errno);
        return;
    }
    // Its file system decides which items it may take.
    struct stat st {};
    if (::fstat(trash_fd.get(), &st) != 0) {
        target.refusal = no_trash(errno);
        return;
    }
    for (const char* sub : {"info", "files"}) {
        if (::mkdirat(trash_fd.get(), sub, 0700) != 0 && errno != EEXIST) {
            target.refusal = no_trash(errno);
            return;
        }
    }
    target.info_fd.reset(open_folder(trash_fd.get(), "info", false));
    target.files_fd.reset(open_folder(trash_fd.get(), "files", false));
    if (!target.info_fd || !target.files_fd) {
        target.refusal = no_trash(errno);
        target.info_fd.reset();
        target.files_fd.reset();
        return;
    }
    target.dir = canonical(dir);
    if (target.dir.empty())
        target.dir = dir;
    target.files_dir = target.dir + "/files/";
    target.info_dir = target.dir + "/info/";
    target.dev = st.st_dev;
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
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

struct TrashPutter::State {
    TrashEnvironment env;
    std::vector<Volume> volumes;

    bool home_looked_up = false;
    std::unique_ptr<Target> home;  // refusal set when the home trash cannot be made
    dev_t home_dev = 0;
    std::string home_dir;
    bool home_dev_known = false;

    std::map<std::pair<dev_t, std::string>, std::unique_ptr<Target>> volume_targets;

    std::string last_parent;
    std::string last_parent_canonical;

    std::optional<std::vector<std::string>> mount_points;  // read at the first folder of a drop
    bool mount_points_fresh = false;  // read with the volumes, for the first drop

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

    void look_up_home()
    {
        home_looked_up = true;
        home = std::make_unique<Target>();
        const std::string dir = home_trash_in_use(env);
        home_dir = dir;
        if (make_folders(dir)) {
            open_trash_folders(*home, dir, true);
            if (!home->refusal) {
                home_dev = home->dev;
                home_dev_known = true;
                return;
            }
        } else {
            home->refusal = no_trash(errno, "The trash folder " + dir + " cannot be made: ");
        }
        // Items on the file system that should hold the home trash have none.
        std::string probe = dir;
        struct stat st {};
        while (!probe.empty() && ::stat(probe.c_str(), &st) != 0)
            probe.resize(probe.find_last_of('/') == std::string::npos ? 0 : probe.find_last_of('/'));
        if (::stat(probe.empty() ? "/" : probe.c_str(), &st) == 0) {
            home_dev = st.st_dev;
            home_dev_known = true;
        }
    }

    // The trash for an item on file system `dev`: the facts are gathered
    // here, choose_target picks the candidates, and the first that passes
    // its check is opened. Volume trashes are kept per file system and top.
    Target& target_for(const std::string& path, dev_t dev)
    {
        TrashFacts facts;
        facts.item = path;
        facts.uid = env.uid;
        facts.on_home_trash_device = home_dev_known && dev == home_dev;
        facts.home_trash = home_dir;
        std::unique_ptr<Target>* slot = nullptr;
        if (!facts.on_home_trash_device) {
            const Volume* volume = volume_of(path, volumes);
            facts.has_volume = volume != nullptr;
            facts.top_dir = volume ? volume->top_dir : std::string();
            slot = &volume_targets[{dev, facts.top_dir}];
            if (*slot)
                return **slot;
            struct stat st {};
            facts.top_dir_on_item_device = volume && ::stat(facts.top_dir.c_str(), &st) == 0 && st.st_dev == dev;
            facts.admin_trash_exists =
                facts.top_dir_on_item_device && ::lstat(trash_layout::admin_trash(facts.top_dir).c_str(), &st) == 0;
        }
        const std::vector<TrashCandidate> candidates = choose_target(facts);
        if (!candidates.empty() && candidates.front().check == TrashCheck::HomeTrash)
            return *home;
        *slot = std::make_unique<Target>();
        open_volume_trash(**slot, facts.top_dir, candidates, dev);
        return **slot;
    }

    // Opens the first candidate that passes its check. Deleting for good is
    // offered only when all are ruled out for a lasting reason; any other
    // failure is reported with its cause.
    void open_volume_trash(Target& target, const std::string& top, const std::vector<TrashCandidate>& candidates,
                           dev_t dev)
    {
        if (candidates.empty()) {
            target.refusal = failure(TrashOutcome::NoTrashHere, ENOENT, "No trash can be used on its volume");
            return;
        }
        target.top = top;
        std::optional<TrashResult> passing;
        std::optional<TrashResult> lasting;
        for (const auto& candidate : candidates) {
            errno = 0;
            const bool admin = candidate.check == TrashCheck::TopTrashDirCheck;
            // The folder choose_target named, checked as its kind asks.
            const std::optional<std::string> dir = admin ? checked_admin_trash(candidate.path, env.uid, true)
                                                         : checked_user_trash(candidate.path, env.uid, true);
            if (dir) {
                open_trash_folders(target, *dir, false);
                if (!target.refusal)
                    break;
            } else if (admin && errno == ENOENT) {
                continue;  // $topdir/.Trash went just now
            } else {
                target.refusal = no_trash(errno ? errno : EACCES);
            }
            auto& kept = target.refusal->outcome == TrashOutcome::NoTrashHere ? lasting : passing;
            if (!kept)
                kept = std::move(target.refusal);
            target.refusal.reset();
        }
        if (!target.info_fd)
            target.refusal = passing ? std::move(passing) : lasting ? std::move(lasting) : no_trash(EACCES);
        else if (target.dev != dev)
            target.refusal = failure(TrashOutcome::NoTrashHere, EXDEV, "The volume's trash lies on another file system");
    }

    // A trash folder removed since it was opened would swallow what is moved
    // into it: look such folders up again, and the item folders too.
    void forget_stale_folders()
    {
        const auto gone = [](const Target& target) {
            struct stat st {};
            for (const int fd : {target.info_fd.get(), target.files_fd.get()})
                if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_nlink == 0))
                    return true;
            return false;
        };
        if (home_looked_up && gone(*home)) {
            home.reset();
            home_looked_up = false;
            home_dev_known = false;
        }
        std::erase_if(volume_targets, [&](const auto& entry) { return gone(*entry.second); });
        last_parent.clear();
        last_parent_canonical.clear();
        if (!mount_points_fresh)
            mount_points.reset();
        mount_points_fresh = false;
    }

    // A mount point inside `folder`, if any: such a folder is not trashed,
    // since the mounted file system would move into the trash with it.
    std::optional<std::string> mount_point_inside(const std::string& folder)
    {
        if (!mount_points) {
            mount_points.emplace();
            for (auto& entry : read_mount_table(env.mountinfo_path))
                mount_points->push_back(std::move(entry.mount_point));
        }
        for (const auto& point : *mount_points)
            if (path_inside(point, folder))
                return point;
        return std::nullopt;
    }

    // $topdir/.Trash or $topdir/.Trash-$uid of any volume.
    bool is_volume_trash(const std::string& base, const std::string& parent) const
    {
        if (base != trash_layout::kAdminTrashName && base != trash_layout::user_trash_name(env.uid))
            return false;
        for (const auto& volume : volumes)
            if (volume.top_dir == parent)
                return true;
        return false;
    }

    // The absolute form of `given` without trailing slashes, split into its
    // parent folder and its name; or why it names no item to trash.
    static std::optional<TrashResult> normalise(const std::string& given, std::string& parent, std::string& base)
    {
        if (given.empty())
            return refused("No file name given");
        std::string path = given;
        if (path[0] != '/') {
            char* cwd = ::getcwd(nullptr, 0);
            if (!cwd)
                return failed(errno);
            path = std::string(cwd) + "/" + path;
            std::free(cwd);
        }
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path == "/")
            return refused("The root folder cannot be moved to the trash");
        const auto slash = path.find_last_of('/');
        parent = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
        if (base == "." || base == "..")
            return refused("\"" + given + "\" does not name one item");
        return std::nullopt;
    }

    // Why the item may not go to `target`: the trash itself and what holds
    // it, a trash folder, a volume's top folder, a folder that holds a mount
    // point. Nothing when it may.
    std::optional<TrashResult> refusal(const Pending& item, const Target& target, const struct stat& st)
    {
        if (item.path == target.dir || path_inside(item.path, target.dir))
            return refused("Items in the trash cannot be moved to the trash");
        if (path_inside(target.dir, item.path))
            return refused("A folder that holds the trash cannot be moved to the trash");
        if (is_volume_trash(item.base, last_parent_canonical))
            return refused("A trash folder cannot be moved to the trash");
        if (!target.top.empty() && item.path == target.top)
            return refused("The top folder of a volume cannot be moved to the trash");
        if (S_ISDIR(st.st_mode)) {
            if (const auto point = mount_point_inside(item.path))
                return refused("A folder that holds a mount point (" + *point + ") cannot be moved to the trash");
        }
        return std::nullopt;
    }

    // Finds the item, its trash and its Path= value; no change on disk yet.
    void locate(Pending& item, const std::string& given)
    {
        std::string parent;
        if ((item.result = normalise(given, parent, item.base)))
            return;
        if (parent != last_parent) {
            std::string resolved = canonical(parent);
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
        if (!home_looked_up)
            look_up_home();
        Target& target = target_for(item.path, st.st_dev);
        if (target.refusal) {
            item.result = *target.refusal;
            return;
        }
        if ((item.result = refusal(item, target, st)))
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
    state_->volumes = list_volumes(mounts, env.sysfs_root);
    state_->mount_points.emplace();
    for (const auto& entry : mounts)
        state_->mount_points->push_back(entry.mount_point);
    state_->mount_points_fresh = true;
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
    state_->forget_stale_folders();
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

}  // namespace shell
