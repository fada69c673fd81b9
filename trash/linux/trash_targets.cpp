#include "trash/linux/trash_targets.h"

#include "trash/linux/trash_dirs.h"
#include "trash/linux/trash_layout.h"
#include "trash/linux/trash_put_results.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash {

using trash_put_results::failure;
using trash_put_results::no_trash;

namespace {

using posix::open_folder;

// mkdir -p with mode 0700 for every folder it makes; false with errno set.
bool make_folders(const std::string& path)
{
    const int error = posix::make_dirs(path, 0700);
    errno = error;
    return error == 0;
}

// Why an item on `volume`, whose trashes are neither counted nor written,
// cannot go to a trash.
std::string no_trash_reason(const Volume& volume)
{
    const bool remote = volume.kind == VolumeKind::Network || volume.kind == VolumeKind::Fuse;
    return std::string(remote ? "It lies on a network or FUSE volume" : "It lies on a system volume") + " (" +
           volume.fs_type + "), which has no trash";
}

std::string canonical(const std::string& path)
{
    return posix::real_path(path).value_or(std::string());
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
    const std::string info(trash_layout::kInfoDir), files(trash_layout::kFilesDir);
    for (const std::string& sub : {info, files}) {
        if (::mkdirat(trash_fd.get(), sub.c_str(), 0700) != 0 && errno != EEXIST) {
            target.refusal = no_trash(errno);
            return;
        }
    }
    target.info_fd.reset(open_folder(trash_fd.get(), info.c_str()));
    target.files_fd.reset(open_folder(trash_fd.get(), files.c_str()));
    if (!target.info_fd || !target.files_fd) {
        target.refusal = no_trash(errno);
        target.info_fd.reset();
        target.files_fd.reset();
        return;
    }
    target.dir = canonical(dir);
    if (target.dir.empty())
        target.dir = dir;
    target.files_dir = trash_layout::files_dir(target.dir) + "/";
    target.info_dir = trash_layout::info_dir(target.dir) + "/";
    target.dev = st.st_dev;
}

}  // namespace

void TrashTargets::look_up_home()
{
    home_looked_up = true;
    if (!places_made) {
        places = trash_places(env, volumes);
        places_made = true;
    }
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
Target& TrashTargets::target_for(const std::string& path, dev_t dev)
{
    if (!home_looked_up)
        look_up_home();
    TrashFacts facts;
    facts.item = path;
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
        if (volume && !uses_trashes(volume->kind)) {
            // Its trash would not be counted: it gets none.
            *slot = std::make_unique<Target>();
            (*slot)->refusal = failure(TrashOutcome::NoTrashHere, ENOTSUP, no_trash_reason(*volume));
            return **slot;
        }
        struct stat st {};
        facts.top_dir_on_item_device = volume && ::stat(facts.top_dir.c_str(), &st) == 0 && st.st_dev == dev;
        facts.admin_trash_exists =
            facts.top_dir_on_item_device && ::lstat(trash_layout::admin_trash(facts.top_dir).c_str(), &st) == 0;
    }
    const std::vector<TrashCandidate> candidates = choose_target(facts, places);
    if (!candidates.empty() && candidates.front().check == TrashCheck::HomeTrash)
        return *home;
    *slot = std::make_unique<Target>();
    open_volume_trash(**slot, facts.top_dir, candidates, dev);
    return **slot;
}

// Opens the first candidate that passes its check. Deleting for good is
// offered only when all are ruled out for a lasting reason; any other
// failure is reported with its cause.
void TrashTargets::open_volume_trash(Target& target, const std::string& top,
                                     const std::vector<TrashCandidate>& candidates, dev_t dev)
{
    if (candidates.empty()) {
        target.refusal = failure(TrashOutcome::NoTrashHere, ENOENT, "No trash can be used on its volume");
        return;
    }
    target.top = top;
    std::optional<TrashResult> passing;
    std::optional<TrashResult> lasting;
    for (const auto& candidate : candidates) {
        const bool admin = candidate.check == TrashCheck::TopTrashDirCheck;
        // The folder choose_target named, checked as its kind asks.
        const CheckedTrash dir = admin ? checked_admin_trash(candidate.path, env.uid, true)
                                       : checked_user_trash(candidate.path, env.uid, true);
        if (dir) {
            open_trash_folders(target, dir.dir, false);
            if (!target.refusal)
                break;
        } else if (admin && dir.error == ENOENT) {
            continue;  // $topdir/.Trash went just now
        } else {
            target.refusal = no_trash(dir.error ? dir.error : EACCES);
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

void TrashTargets::forget_stale()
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
}

}  // namespace trash
