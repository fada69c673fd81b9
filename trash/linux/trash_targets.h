#pragma once

#include "base/linux/posix_io.h"
#include "trash/linux/environment.h"
#include "trash/linux/trash_choice.h"
#include "trash/linux/trash_places.h"
#include "trash/linux/trash_put.h"
#include "trash/linux/volumes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace trash {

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

// The trashes one writer moves items to: the home trash for items on its file
// system, else the volume's trash that choose_target names from the written
// trash places and that passes its checks. Each is looked up when the first item needs it and kept, so a
// drop works out its trashes once.
class TrashTargets final {
public:
    // `env` and `volumes` are the writer's and outlive this.
    TrashTargets(const TrashEnvironment& env, const std::vector<Volume>& volumes) : env(env), volumes(volumes) {}

    // The trash for an item at `path` on file system `dev`; its refusal is
    // set when there is none the item may go to.
    Target& target_for(const std::string& path, dev_t dev);

    // A trash folder removed since it was opened would swallow what is moved
    // into it: such trashes are looked up again.
    void forget_stale();

private:
    void look_up_home();
    void open_volume_trash(Target& target, const std::string& top, const std::vector<TrashCandidate>& candidates,
                           dev_t dev);

    const TrashEnvironment& env;
    const std::vector<Volume>& volumes;
    std::vector<TrashPlace> places;  // made from the volumes at the first lookup
    bool places_made = false;
    bool home_looked_up = false;
    std::unique_ptr<Target> home;  // refusal set when the home trash cannot be made
    dev_t home_dev = 0;
    std::string home_dir;
    bool home_dev_known = false;

    std::map<std::pair<dev_t, std::string>, std::unique_ptr<Target>> volume_targets;
};

}  // namespace trash
