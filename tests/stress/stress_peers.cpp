#include "tests/stress/stress_peers.h"

#include "tests/trash_ops/tool_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <thread>
#include <unistd.h>

namespace trash_stress {

using trash_ops_testing::run_tool;

const char* peer_name(Peer p)
{
    switch (p) {
    case Peer::TrashPut: return "trash-put";
    case Peer::Gio: return "gio";
    case Peer::Restore: return "restore";
    case Peer::Remove: return "remove";
    case Peer::AimedRestore: return "aimed-restore";
    }
    return "?";
}

namespace {

// Up to `most` originals that are where they were.
std::vector<std::string> pick_present(const std::vector<Original>& originals, std::mt19937& random, int most)
{
    std::vector<std::string> picks;
    // Needs at least one original: with none, size() - 1 would wrap round to a huge index.
    std::uniform_int_distribution<std::size_t> any(0, originals.size() - 1);
    // The number of draws is bounded, 64 for most = 8, so the search ends even when nearly
    // everything is trashed; it may return fewer picks or none.
    for (int tries = 0; tries < 8 * most && static_cast<int>(picks.size()) < most; ++tries) {
        const Original& o = originals[any(random)];
        if (exists(o.path) && std::find(picks.begin(), picks.end(), o.path) == picks.end())
            picks.push_back(o.path);
    }
    return picks;
}

// A random item of the trash: its name in files/ and its info file's
// inode and time, or nothing.
struct TrashedItem {
    std::string name;
    ino_t file_ino = 0;
    ino_t info_ino = 0;
    // Goes with the inode, whose number the file system may give to a new file once the old one is
    // deleted.
    std::int64_t info_mtime = 0;
    std::string original;
};

std::optional<TrashedItem> trashed_item(const Folders& f, const std::string& info);

std::optional<TrashedItem> pick_trashed(const Folders& f, std::mt19937& random)
{
    const auto infos = names_in(f.trash + "/info");
    if (infos.empty())
        return std::nullopt;
    return trashed_item(f, infos[std::uniform_int_distribution<std::size_t>(0, infos.size() - 1)(random)]);
}

// The item whose info file is info/`info`.
std::optional<TrashedItem> trashed_item(const Folders& f, const std::string& info)
{
    if (!info.ends_with(kInfoSuffix))
        return std::nullopt;
    TrashedItem item;
    item.name = info.substr(0, info.size() - kInfoSuffix.size());
    const int fd = ::open((f.trash + "/info/" + info).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    ::fstat(fd, &st);
    item.info_ino = st.st_ino;
    item.info_mtime = mtime_ns(st);
    std::string text(4096, '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const auto original = info_path(text);
    if (!original || ::lstat((f.trash + "/files/" + item.name).c_str(), &st) != 0)
        return std::nullopt;
    item.original = *original;
    item.file_ino = st.st_ino;
    return item;
}

// As trash-cli restores: the item goes back, then its info file goes.
// True when the move back was done.
bool restore_by_hand(const Folders& f, const TrashedItem& item, int log)
{
    if (::renameat2(AT_FDCWD, (f.trash + "/files/" + item.name).c_str(), AT_FDCWD, item.original.c_str(),
                    RENAME_NOREPLACE) != 0)
        return false;
    append_line(log, "restored " + std::to_string(item.file_ino) + " " + std::to_string(item.info_ino) + " " +
                         std::to_string(item.info_mtime));
    ::unlink((f.trash + "/info/" + item.name + std::string(kInfoSuffix)).c_str());
    return true;
}

}  // namespace

[[noreturn]] void peer_main(Peer peer, const Folders& f, const std::vector<Original>& originals, unsigned seed)
{
    std::mt19937 random(seed);
    const int log = ::open((f.logs + "/" + peer_name(peer)).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::size_t done = 0;
    std::size_t refused = 0;             // restores aimed at a tree being deleted that failed
    std::set<std::string> seen_trees;  // trees in files/ at the last look
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    while (!exists(f.stop)) {
        int pause_ms = std::uniform_int_distribution<int>(0, 10)(random);
        switch (peer) {
        case Peer::TrashPut:
        case Peer::Gio: {
            const auto picks = pick_present(originals, random, std::uniform_int_distribution<int>(1, 8)(random));
            if (picks.empty())
                break;
            std::vector<std::string> argv = peer == Peer::Gio ? std::vector<std::string> {"gio", "trash"}
                                                              : std::vector<std::string> {"trash-put"};
            argv.insert(argv.end(), picks.begin(), picks.end());
            run_tool(argv);
            for (const auto& path : picks)
                done += exists(path) ? 0 : 1;
            break;
        }
        case Peer::Restore: {
            const auto item = pick_trashed(f, random);
            if (!item)
                break;
            const auto logged = "restored " + std::to_string(item->file_ino) + " " + std::to_string(item->info_ino) +
                                " " + std::to_string(item->info_mtime);
            if (chance(80)) {
                done += restore_by_hand(f, *item, log) ? 1 : 0;
            } else {
                // trash-restore lists what was trashed from paths that start
                // with its argument (no original's path starts another's) and
                // restores the first.
                run_tool({"trash-restore", item->original}, {}, "0\n");
                struct stat st {};
                if (::lstat(item->original.c_str(), &st) == 0 && st.st_ino == item->file_ino) {
                    append_line(log, logged);
                    ++done;
                }
            }
            break;
        }
        case Peer::AimedRestore: {
            // Quick to notice, as an emptying may take a few milliseconds.
            pause_ms = 0;
            if (!exists(f.emptying)) {
                seen_trees.clear();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                break;
            }
            std::set<std::string> trees;
            for (const auto& name : names_in(f.trash + "/files")) {
                const int index = tree_index(name);
                if (index < 0 || index >= static_cast<int>(originals.size()))
                    continue;
                trees.insert(name);
                // A tree with fewer entries than it had is being deleted;
                // now and then any tree is restored as well.
                const bool cut = names_in(f.trash + "/files/" + name).size() < originals[index].top_entries;
                if (!cut && std::uniform_int_distribution<int>(0, 999)(random) >= 20)
                    continue;
                if (const auto item = trashed_item(f, name + std::string(kInfoSuffix)))
                    done += restore_by_hand(f, *item, log) ? 1 : 0;
            }
            // A tree that left files/ while its info file stays is the one
            // being deleted: its restore has to fail, not bring back a part.
            for (const auto& name : seen_trees) {
                const std::string info = name + std::string(kInfoSuffix);
                if (trees.count(name) || !exists(f.trash + "/info/" + info))
                    continue;
                // Back in files/ meanwhile (restored and trashed again by
                // another peer): an item like any other.
                if (const auto item = trashed_item(f, info))
                    done += restore_by_hand(f, *item, log) ? 1 : 0;
                else
                    ++refused;  // its folder is not there to move back
            }
            seen_trees = std::move(trees);
            break;
        }
        case Peer::Remove: {
            pause_ms = std::uniform_int_distribution<int>(20, 80)(random);
            std::error_code ignored;
            if (chance(70)) {
                const auto picks = pick_present(originals, random, 1);
                struct stat st {};
                if (picks.empty() || ::lstat(picks.front().c_str(), &st) != 0)
                    break;
                append_line(log, "removed " + std::to_string(st.st_ino));
                std::filesystem::remove_all(picks.front(), ignored);
                ++done;
            } else {
                // A trashed item deleted for good by hand: its file, then its
                // info file while it is still the one that was read.
                const auto item = pick_trashed(f, random);
                if (!item)
                    break;
                append_line(log, "removed " + std::to_string(item->file_ino));
                std::filesystem::remove_all(f.trash + "/files/" + item->name, ignored);
                const std::string info = f.trash + "/info/" + item->name + std::string(kInfoSuffix);
                struct stat st {};
                if (::lstat(info.c_str(), &st) == 0 && st.st_ino == item->info_ino && mtime_ns(st) == item->info_mtime)
                    ::unlink(info.c_str());
                ++done;
            }
            break;
        }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    if (peer == Peer::AimedRestore)
        append_line(log, "refused " + std::to_string(refused));
    append_line(log, "done " + std::to_string(done));
    ::_exit(0);
}

}  // namespace trash_stress
