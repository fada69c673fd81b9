#include "tests/stress/stress_check.h"

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace trash_stress {

namespace {

struct Listed {
    std::string name;
    bool has_file = false, has_info = false;
    ino_t file_ino = 0, info_ino = 0;
    std::int64_t info_mtime = 0;
};

}  // namespace

void check(const Folders& f, const std::vector<Original>& originals, Report& report)
{
    // What the emptyings listed, by the file's inode.
    std::multimap<ino_t, Listed> listed_files;
    std::set<std::pair<ino_t, std::int64_t>> listed_infos_with_file;
    for (const auto& record : names_in(f.records)) {
        if (record.ends_with(".tmp"))
            continue;
        std::ifstream in(f.records + "/" + record);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("T ", 0) == 0)
                continue;
            std::istringstream fields(line);
            std::string name;
            Listed e;
            std::uint64_t file_dev, info_dev, info_size;
            fields >> name >> e.has_file >> e.has_info >> file_dev >> e.file_ino >> info_dev >> e.info_ino >> info_size >>
                e.info_mtime;
            e.name = unhex(name);
            if (e.has_file)
                listed_files.emplace(e.file_ino, e);
            if (e.has_file && e.has_info)
                listed_infos_with_file.emplace(e.info_ino, e.info_mtime);
        }
    }
    // What the peers did.
    std::map<ino_t, std::set<std::pair<ino_t, std::int64_t>>> restored;  // file -> its info files restored
    std::set<ino_t> removed;
    for (const auto& peer : names_in(f.logs)) {
        std::ifstream in(f.logs + "/" + peer);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string what;
            fields >> what;
            if (what == "restored") {
                ino_t file, info;
                std::int64_t mtime;
                fields >> file >> info >> mtime;
                restored[file].emplace(info, mtime);
            } else if (what == "removed") {
                ino_t ino;
                fields >> ino;
                removed.insert(ino);
            } else if (what == "done") {
                fields >> report.peer_done[peer];
            } else if (what == "refused") {
                fields >> report.peer_done[peer + " refused"];
            }
        }
    }
    // The trash as it is now.
    std::map<ino_t, std::string> files;  // inode -> name in files/
    for (const auto& name : names_in(f.trash + "/files")) {
        struct stat st {};
        if (::lstat((f.trash + "/files/" + name).c_str(), &st) == 0)
            files[st.st_ino] = name;
    }
    // Folders the emptying moved out of files/ to delete them, left by its kill.
    std::map<ino_t, std::string> expunged;
    for (const auto& name : names_in(f.trash + "/expunged")) {
        struct stat st {};
        if (::lstat((f.trash + "/expunged/" + name).c_str(), &st) == 0)
            expunged[st.st_ino] = name;
    }
    struct Info {
        ino_t ino = 0;
        std::int64_t mtime = 0;
        std::optional<std::string> path;
    };
    std::map<std::string, Info> infos;  // by the name of its item
    for (const auto& name : names_in(f.trash + "/info")) {
        if (!name.ends_with(kInfoSuffix))
            continue;
        struct stat st {};
        const std::string path = f.trash + "/info/" + name;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        infos[name.substr(0, name.size() - kInfoSuffix.size())] = {st.st_ino, mtime_ns(st),
                                                                    info_path(read_file(path).value_or(""))};
    }

    // Whether a listing named this file as an item with an info file that
    // was not restored since: the item the emptying may delete.
    enum class Listing { None, OnlyEnded, AsItem };
    const auto listing_of = [&](ino_t ino) {
        Listing found = Listing::None;
        const auto was_restored = restored.find(ino);
        const auto listed = listed_files.equal_range(ino);
        for (auto it = listed.first; it != listed.second; ++it) {
            if (it->second.has_info && (was_restored == restored.end() ||
                                        !was_restored->second.count({it->second.info_ino, it->second.info_mtime})))
                return Listing::AsItem;
            found = Listing::OnlyEnded;
        }
        return found;
    };
    const auto problem = [&](const std::string& text) {
        if (report.problems.size() < 12)
            report.problems.push_back(text);
        else if (report.problems.size() == 12)
            report.problems.push_back("...");
    };
    std::set<std::string> names_of_originals;
    std::set<std::string> names_of_expunged;
    for (const auto& o : originals) {
        const bool gone_by_hand = removed.count(o.ino) > 0;
        struct stat st {};
        if (::lstat(o.path.c_str(), &st) == 0 && st.st_ino == o.ino) {
            // Where it was, by a restore that said it was done (or never
            // trashed): it has to be whole. A folder the emptying went on
            // deleting after a restore comes back short.
            if (!gone_by_hand && fingerprint(o.path) != o.print) {
                ++report.short_restores;
                problem("back where it was, but with less than it held: " + o.path);
            }
            continue;
        }
        if (const auto moved = expunged.find(o.ino); moved != expunged.end()) {
            // Being deleted when the kill came: its info file, left, counts
            // it as the one incomplete item.
            if (listing_of(o.ino) != Listing::AsItem && !gone_by_hand) {
                ++report.unlisted_deleted;
                problem("moved out to be deleted, but never listed: " + o.path);
            }
            names_of_expunged.insert(moved->second);
            continue;
        }
        if (const auto in_trash = files.find(o.ino); in_trash != files.end()) {
            const std::string& name = in_trash->second;
            names_of_originals.insert(name);
            const auto info = infos.find(name);
            const bool whole = fingerprint(f.trash + "/files/" + name) == o.print;
            if (info != infos.end() && whole) {
                if (info->second.path != o.path)
                    problem("the info file of " + name + " names " + info->second.path.value_or("nothing") +
                            ", not " + o.path);
                continue;
            }
            if (gone_by_hand)
                continue;  // a removal that met a move
            if (listing_of(o.ino) == Listing::AsItem) {
                ++report.incomplete;
            } else {
                ++report.unlisted_deleted;
                problem((info == infos.end() ? "its info file went, but it was never listed: " : "cut, but never listed: ") +
                        o.path);
            }
            continue;
        }
        if (gone_by_hand)
            continue;
        // Gone: a listing must have named this very item, with an info file
        // that was not restored since (its restore would have ended the item).
        const Listing listing = listing_of(o.ino);
        if (listing == Listing::AsItem) {
            ++report.emptied;
        } else if (listing == Listing::OnlyEnded) {
            ++report.unlisted_deleted;
            problem("deleted, but only an item of it that was restored since was listed: " + o.path);
        } else {
            ++report.lost;
            problem("lost, never listed: " + o.path);
        }
    }
    for (const auto& [ino, name] : files)
        if (!names_of_originals.count(name))
            problem("in files/ but no original: " + name);
    for (const auto& [ino, name] : expunged)
        if (!names_of_expunged.count(name))
            problem("in expunged/ but no original: " + name);
    if (expunged.size() > (report.kill_fell_in == "emptying" ? kMostIncompleteItems : 0))
        problem(std::to_string(expunged.size()) + " folders left in expunged/ after a kill in " + report.kill_fell_in);
    // Info files without their item: the killed emptying's (listed with its
    // file), a peer's removal by hand, the killed drop's (its original is
    // still there, or was trashed since), or what is left of an item deleted
    // unlisted.
    std::set<std::string> file_names;
    for (const auto& [ino, name] : files)
        file_names.insert(name);
    std::map<std::string, const Original*> by_path;
    for (const auto& o : originals)
        by_path[o.path] = &o;
    for (const auto& [name, info] : infos) {
        if (file_names.count(name))
            continue;
        const auto original = by_path.find(info.path.value_or(""));
        struct stat st {};
        const bool still_there =
            original != by_path.end() &&
            ((::lstat(original->first.c_str(), &st) == 0 && st.st_ino == original->second->ino) ||
             files.count(original->second->ino));
        // A removal by hand of a trashed item that met its restore and
        // trashing again deletes the file and keeps the newer info file.
        const bool removed_by_hand = original != by_path.end() && removed.count(original->second->ino);
        if (listed_infos_with_file.count({info.ino, info.mtime}))
            ++report.incomplete;
        else if (removed_by_hand)
            continue;
        else if (still_there)
            ++report.lone_info;
        else
            problem("the info file of an item deleted unlisted: " + name);
    }
    const bool emptying_killed = report.kill_fell_in == "emptying";
    const bool drop_killed = report.kill_fell_in == "drop";
    if (report.incomplete > (emptying_killed ? kMostIncompleteItems : 0))
        problem(std::to_string(report.incomplete) + " incomplete items after a kill in " + report.kill_fell_in);
    if (report.lone_info > (drop_killed ? kMostInfoFilesWithoutItem : 0))
        problem(std::to_string(report.lone_info) + " info files without their item after a kill in " +
                report.kill_fell_in);
}

}  // namespace trash_stress
