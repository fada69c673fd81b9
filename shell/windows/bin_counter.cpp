// Counting on Windows: the recycle bins of the fixed drives, asked of the
// shell at each count (the shell keeps its own bookkeeping).
#include "shell/bin_counter.h"

#include "shell/windows/recycle_bin.h"

namespace shell {

struct BinCounter::State {
    windows::DriveQueries queries;
    std::vector<std::string> counted;
};

std::int32_t low_32_bits(std::uint64_t total)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total));
}

// The Linux counter's environment and replaceable parts (TrashEnvironment,
// BinCounterHooks) have no meaning here: tests of this counter replace the
// drive queries instead.
BinCounter::BinCounter() : state_(std::make_unique<State>())
{
    state_->queries = windows::present_drives_only(windows::shell_drive_queries());
}

BinCounter::~BinCounter() = default;

std::uint64_t BinCounter::count_items()
{
    state_->counted.clear();
    windows::DriveQueries recording = state_->queries;
    recording.bin_items = [this](const std::string& root) {
        state_->counted.push_back(root);
        return state_->queries.bin_items(root);
    };
    return windows::count_fixed_drive_bins(recording);
}

const std::vector<std::string>& BinCounter::counted_dirs() const { return state_->counted; }

std::size_t BinCounter::last_directory_passes() const { return state_->counted.size(); }

}  // namespace shell
