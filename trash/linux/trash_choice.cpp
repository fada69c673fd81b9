#include "trash/linux/trash_choice.h"
#include "trash/linux/trash_layout.h"

namespace trash {

bool path_inside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::vector<TrashCandidate> choose_target(const TrashFacts& facts)
{
    if (facts.on_home_trash_device)
        return {{facts.home_trash, TrashCheck::HomeTrash}};
    const std::string& top = facts.top_dir;
    if (!facts.has_volume || !facts.top_dir_on_item_device || (facts.item != top && !path_inside(facts.item, top)))
        return {};
    std::vector<TrashCandidate> candidates;
    if (facts.admin_trash_exists)
        candidates.push_back({trash_layout::admin_user_trash(top, facts.uid), TrashCheck::TopTrashDirCheck});
    candidates.push_back({trash_layout::user_trash(top, facts.uid), TrashCheck::CreateIfMissing});
    return candidates;
}

}  // namespace trash
