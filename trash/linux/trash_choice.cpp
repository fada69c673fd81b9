#include "trash/linux/trash_choice.h"

#include "base/linux/posix_io.h"

namespace trash {

std::vector<TrashCandidate> choose_target(const TrashFacts& facts, const std::vector<TrashPlace>& places)
{
    if (facts.on_home_trash_device)
        return {{facts.home_trash, TrashCheck::HomeTrash}};
    const std::string& top = facts.top_dir;
    if (!facts.has_volume || !facts.top_dir_on_item_device || (facts.item != top && !posix::path_inside(facts.item, top)))
        return {};
    std::vector<TrashCandidate> candidates;
    for (const TrashPlace& place : places) {
        if (place.check == TrashCheck::HomeTrash || place.top_dir != top || !place.written)
            continue;
        if (place.check == TrashCheck::TopTrashDirCheck && !facts.admin_trash_exists)
            continue;
        candidates.push_back({place.path, place.check});
    }
    return candidates;
}

}  // namespace trash
