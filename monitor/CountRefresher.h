#pragma once

#include "monitor/BinDisplay.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace trash {
class TrashCounter;
}

// The count started with the program (trash/early_count.h), or a test's
// stand-in for it.
struct EarlyCount {
    // Whether it is still under way after waiting up to the time given.
    std::function<bool(std::chrono::milliseconds wait)> running;
    // Its counter once it has ended; null when there is none.
    std::function<std::unique_ptr<trash::TrashCounter>()> take;

    static EarlyCount OfTheProgram();
};

// What a refresh asks of the gadget.
struct CountRefresh {
    enum class Step {
        Counting,   // the early count is still under way: show no count until it ends
        Unchanged,  // leave the display as it is
        Show,       // show `display`
    };
    Step step = Step::Unchanged;
    BinDisplay display;
};

// The count of the trash as the gadget shows it, without a window: the
// counter, the wait for the early count, and the count last shown, so that an
// unchanged count redraws nothing.
class CountRefresher final {
public:
    // Counts through `counter`; without one, through the early count's counter
    // (or a new one where there is none), taken at the first count.
    explicit CountRefresher(std::unique_ptr<trash::TrashCounter> counter, EarlyCount early = EarlyCount::OfTheProgram());
    ~CountRefresher();
    CountRefresher(const CountRefresher&) = delete;
    CountRefresher& operator=(const CountRefresher&) = delete;

    // Called once the early count that a refresh found under way has ended:
    // the gadget refreshes then.
    std::function<void()> OnEarlyCountEnded;

    // Counts, and says what to show for `limit` (the settings' item limit).
    // While the early count is under way it does not count on this thread,
    // which would wait with it: the first refresh waits a moment for it, and
    // one that finds it still going says Counting, once, and calls
    // OnEarlyCountEnded when it has ended. Throws what the counter throws.
    CountRefresh Refresh(std::int32_t limit);

    // The number of items now (the low 32 bits of the total, as a signed
    // number); throws what the counter throws.
    std::int32_t Count();

    // The empty display after an emptying, noted as shown.
    BinDisplay Emptied(std::int32_t limit);

    // The next refresh shows its count, whatever was shown before.
    void ShowNextCount() { lastCount_.reset(); }
    // The count last shown; none once ShowNextCount() forgot it.
    std::optional<std::int32_t> LastCount() const { return lastCount_; }

private:
    bool EarlyCountRunning();

    std::unique_ptr<trash::TrashCounter> counter_;
    EarlyCount early_;
    bool earlyCountWaited_ = false;  // the first refresh waited for the early count
    QTimer earlyCountPoll_;
    std::optional<std::int32_t> lastCount_ = 0;  // a display before the first refresh shows nothing
};
