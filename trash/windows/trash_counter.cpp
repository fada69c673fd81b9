// Counting on Windows: the recycle bins of the fixed drives, asked of the
// shell at each count (the shell keeps its own bookkeeping).
#include "trash/trash_counter.h"

#include "trash/windows/recycle_bin.h"

namespace trash {

struct TrashCounter::State {
    windows::DriveQueries queries;
    std::vector<std::string> counted;
};

std::int32_t low_32_bits(std::uint64_t total)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total));
}

// The Linux counter's environment and replaceable parts (TrashEnvironment,
// TrashCounterHooks) have no meaning here: tests of this counter replace the
// drive queries instead.
TrashCounter::TrashCounter() : state_(std::make_unique<State>())
{
    state_->queries = windows::present_drives_only(windows::shell_drive_queries());
}

TrashCounter::~TrashCounter() = default;

std::uint64_t TrashCounter::count_items()
{
    state_->counted.clear();
    windows::DriveQueries recording = state_->queries;
    recording.bin_items = [this](const std::string& root) {
        state_->counted.push_back(root);
        return state_->queries.bin_items(root);
    };
    return windows::count_fixed_drive_bins(recording);
}

const std::vector<std::string>& TrashCounter::counted_dirs() const { return state_->counted; }

std::size_t TrashCounter::last_directory_passes() const { return state_->counted.size(); }

}  // namespace trash
