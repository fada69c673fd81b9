#pragma once
// What a trial of the trash stress test found once the driver was killed
// and the peers had stopped.
#include "tests/stress/stress_files.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace trash_stress {

constexpr std::size_t kMostInfoFilesWithoutItem = 1;  // after a drop killed at any moment
constexpr std::size_t kMostIncompleteItems = 1;        // after an emptying killed at any moment

struct Report {
    std::vector<std::string> problems;
    std::string kill_fell_in = "no kill";
    std::size_t trashed_by_driver = 0, emptied = 0, lost = 0, unlisted_deleted = 0, incomplete = 0, lone_info = 0;
    std::size_t short_restores = 0;  // restored folders that came back with less than they held
    std::map<std::string, std::size_t> peer_done;
};

// Looks for every original and at every entry of the trash, against what the
// driver's emptyings listed (f.records) and what the peers did (f.logs), and
// adds a problem for each fault. `report.kill_fell_in` ("drop", "emptying",
// ...) says which faults a kill may leave.
void check(const Folders& f, const std::vector<Original>& originals, Report& report);

}  // namespace trash_stress
