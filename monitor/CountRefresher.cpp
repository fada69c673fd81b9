#include "monitor/CountRefresher.h"

#include "trash/early_count.h"
#include "trash/trash_counter.h"

namespace {

// How long the first refresh waits for the count started with the program:
// a first count of a large trash on a cold disk may take a moment longer
// than the toolkit's start, and then the gadget shows at once with its
// count. One that takes longer waits on a file system that does not answer
// (a stopped network share or FUSE process holds it in the kernel until the
// file system answers): the gadget shows without its count rather than not
// at all, keeps answering, and shows the count once it has come.
constexpr std::chrono::milliseconds kFirstCountWait{1000};
constexpr std::chrono::milliseconds kEarlyCountPoll{250};

}  // namespace

EarlyCount EarlyCount::OfTheProgram()
{
    return {trash::early_count_running, trash::take_early_counter};
}

CountRefresher::CountRefresher(std::unique_ptr<trash::TrashCounter> counter, EarlyCount early)
    : counter_(std::move(counter)), early_(std::move(early))
{
    earlyCountPoll_.setInterval(kEarlyCountPoll);
    QObject::connect(&earlyCountPoll_, &QTimer::timeout, [this] {
        if (!early_.running(std::chrono::milliseconds(0)) && OnEarlyCountEnded)
            OnEarlyCountEnded();
    });
}

CountRefresher::~CountRefresher() = default;

bool CountRefresher::EarlyCountRunning()
{
    if (counter_)
        return false;
    const bool running = early_.running(earlyCountWaited_ ? std::chrono::milliseconds(0) : kFirstCountWait);
    earlyCountWaited_ = true;
    if (!running)
        earlyCountPoll_.stop();
    return running;
}

CountRefresh CountRefresher::Refresh(std::int32_t limit)
{
    if (EarlyCountRunning()) {
        if (earlyCountPoll_.isActive())
            return {};
        earlyCountPoll_.start();
        return {CountRefresh::Step::Counting, {}};
    }
    const std::int32_t count = Count();
    if (count == lastCount_)
        return {};
    lastCount_ = count;
    return {CountRefresh::Step::Show, DisplayFor(count, limit)};
}

std::int32_t CountRefresher::Count()
{
    if (!counter_) {
        // The counter that counted while the program started, else a new one.
        counter_ = early_.take();
        if (!counter_)
            counter_ = std::make_unique<trash::TrashCounter>();
    }
    // The total over every counted trash is a 64-bit sum; only its low
    // 32 bits count, as a signed number.
    return trash::low_32_bits(counter_->count_items());
}

BinDisplay CountRefresher::Emptied(std::int32_t limit)
{
    lastCount_ = 0;
    return DisplayFor(0, limit);
}
