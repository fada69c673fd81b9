#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trash {

// The low 32 bits of a total as a signed 32-bit number (2^32 + 5 -> 5,
// 2^31 -> -2147483648).
std::int32_t low_32_bits(std::uint64_t total);

struct TrashEnvironment;  // where the trashes are, on Linux (trash/linux/environment.h)
struct TrashCounterHooks;   // replaceable parts, for tests (trash/linux/trash_counter_hooks.h)

// Counts the items of the counted trashes (on Linux the counted places of
// trash/linux/trash_places.h), as a 64-bit sum.
//
// Repeated counts cost what changed, not what the trashes hold: the platform
// tells of changes to the counted folders and to the folders on the way to
// them, so an unchanged trash costs a check for news, and a change costs its
// own size. Where it cannot be told (file systems whose changes are not
// reported, a lost notice, a folder replaced), each folder is read in one
// pass and its count kept while its identity and time stamps stay the same,
// and the folders on the way to it are looked at by their time stamps too;
// a folder read within a second of its change is read once more when that
// second is over, because a further change could carry the same time stamps
// (until then such a change does not show). The mount table is read again
// only when it changes. Otherwise the total always equals a fresh full
// count. Not for use by two threads at once.
class TrashCounter final {
public:
    // Counts the trashes of the user running the program.
    TrashCounter();
    // Counts the trashes `env` names (Linux).
    explicit TrashCounter(TrashEnvironment env);
    TrashCounter(TrashEnvironment env, TrashCounterHooks hooks);
    ~TrashCounter();
    TrashCounter(const TrashCounter&) = delete;
    TrashCounter& operator=(const TrashCounter&) = delete;

    std::uint64_t count_items();

    // The trash directories the last count_items() visited.
    const std::vector<std::string>& counted_dirs() const;
    // How many of them it had to read again (the rest came from the cache).
    std::size_t last_directory_passes() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace trash
