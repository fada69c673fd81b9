/*
 * Picks the trash folders an item may go to, best first, purely from facts the caller gathered; an
 * empty result means none fits.
 */
#include "shell/linux/trash_choice.h"

namespace shell {
namespace {

std::string join(const std::string& dir, const std::string& name)
{
    return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

}  // namespace

bool path_inside(const std::string& path, const std::string& folder)
{
    // The general test below would want a second slash after "/".
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    // The slash check keeps "/mnt/ab" from counting as inside "/mnt/a".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::vector<TrashCandidate> choose_target(const TrashFacts& facts)
{
    if (facts.on_home_trash_device)
        return {{facts.home_trash, TrashCheck::HomeTrash}};
    const std::string& top = facts.top_dir;
    if (!facts.has_volume || !facts.top_dir_on_item_device || (facts.item != top && !path_inside(facts.item, top)))
        return {};
    const std::string uid = std::to_string(facts.uid);
    std::vector<TrashCandidate> candidates;
    // For top "/mnt/a" and uid 1000, "/mnt/a/.Trash/1000" comes before "/mnt/a/.Trash-1000".
    if (facts.admin_trash_exists)
        candidates.push_back({join(join(top, ".Trash"), uid), TrashCheck::TopTrashDirCheck});
    candidates.push_back({join(top, ".Trash-" + uid), TrashCheck::CreateIfMissing});
    return candidates;
}

}  // namespace shell
