#pragma once

#include "trash/linux/trash_empty.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trash {

// Replaceable parts of listing and emptying, for tests.
struct TrashEmptyHooks {
    // Runs in each trash directory after its files/ folder was read and
    // before its info/ folder is: where another program's work can fall in
    // the middle of a listing.
    std::function<void(const std::string& trash_dir)> between_reads;
    // The wall clock in seconds since 1970, against which the ages of half
    // items are taken; default time(nullptr).
    std::function<std::int64_t()> clock;
};

// list_trash_contents and empty_trash with `hooks`.
TrashListing list_trash_contents(const std::vector<std::string>& trash_dirs, const TrashEmptyHooks& hooks);
std::vector<DeleteFailure> empty_trash(const TrashListing& listing, const EmptyProgress& progress,
                                       const EmptyStop& stop, const TrashEmptyHooks& hooks);

}  // namespace trash
