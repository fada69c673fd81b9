#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace trash {

class NameSet;

// The number of entries named NAME.trashinfo in `trash_dir`/info, counted in
// one directory pass without a stat per entry, their names added to `names`
// when given. An unreadable or missing folder counts 0.
std::uint64_t count_trashinfo_entries(const std::string& trash_dir, NameSet* names = nullptr);

// Replaceable parts of the counter, for tests.
struct TrashCounterHooks {
    // Counts one trash directory, adding the names counted to `names` when
    // given; default count_trashinfo_entries.
    std::function<std::uint64_t(const std::string& trash_dir, NameSet* names)> count_dir;
    // The wall clock, compared with the folders' change times; default CLOCK_REALTIME.
    std::function<std::timespec()> clock;
    // False: no folder is watched, as on file systems whose changes cannot
    // be: every count checks the folders on the way to each trash and each
    // info/ folder's time stamps.
    bool follow_changes = true;
};

}  // namespace trash
