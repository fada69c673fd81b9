#include "trash/linux/trash_places.h"

#include "trash/linux/trash_layout.h"

#include <set>
#include <sys/stat.h>
#include <utility>

namespace trash {

namespace {

// Collects directories, each once: two paths to one folder (a link, a folder
// reached through two routes) count as one.
class DirectorySet final {
public:
    void add(const std::string& dir)
    {
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0) {
            if (!identities_.insert({st.st_dev, st.st_ino}).second)
                return;
        } else if (!missing_.insert(dir).second) {
            return;
        }
        dirs_.push_back(dir);
    }
    std::vector<std::string> take() { return std::move(dirs_); }

private:
    std::set<std::pair<dev_t, ino_t>> identities_;
    std::set<std::string> missing_;
    std::vector<std::string> dirs_;
};

// The place's directory when it is there and passes its check; the home
// trash always (a missing one is an empty trash).
std::string existing_dir(const TrashPlace& place, const TrashEnvironment& env)
{
    switch (place.check) {
    case TrashCheck::HomeTrash:
        return home_trash_in_use(env);
    case TrashCheck::TopTrashDirCheck:
        return checked_admin_trash(place.path, env.uid, false).dir;
    case TrashCheck::CreateIfMissing:
        return checked_user_trash(place.path, env.uid, false).dir;
    }
    return {};
}

}  // namespace

bool uses_trashes(VolumeKind kind)
{
    return kind == VolumeKind::Disk || kind == VolumeKind::Memory;
}

std::vector<TrashPlace> trash_places(const TrashEnvironment& env, const std::vector<Volume>& volumes)
{
    std::vector<TrashPlace> places;
    places.reserve(1 + 2 * volumes.size());
    places.push_back({home_trash_dir(env), {}, TrashCheck::HomeTrash, true, true, true});
    for (const Volume& volume : volumes) {
        // What a drop puts there is counted; where counting could keep the
        // window waiting (a share that stops answering), nothing is put.
        const bool used = uses_trashes(volume.kind);
        places.push_back({trash_layout::admin_user_trash(volume.top_dir, env.uid), volume.top_dir,
                          TrashCheck::TopTrashDirCheck, used, true, used});
        places.push_back({trash_layout::user_trash(volume.top_dir, env.uid), volume.top_dir,
                          TrashCheck::CreateIfMissing, used, true, used});
    }
    return places;
}

std::vector<std::string> existing_trash_dirs(const std::vector<TrashPlace>& places, const TrashEnvironment& env,
                                             bool TrashPlace::*use, std::vector<UnusableTrash>* unusable)
{
    DirectorySet dirs;
    for (const TrashPlace& place : places) {
        if (!(place.*use))
            continue;
        if (std::string dir = existing_dir(place, env); !dir.empty())
            dirs.add(dir);
    }
    std::vector<std::string> usable = dirs.take();
    std::erase_if(usable, [&](const std::string& dir) {
        std::optional<UnusableTrash> problem = trash_layout_problem(dir);
        if (problem && unusable)
            unusable->push_back(std::move(*problem));
        return problem.has_value();
    });
    return usable;
}

}  // namespace trash
