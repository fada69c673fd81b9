#include "trash/early_count.h"

#include "trash/trash_counter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace trash {

namespace {

struct EarlyCount {
    std::unique_ptr<TrashCounter> counter;
    std::mutex mutex;
    std::condition_variable finished_changed;
    bool finished = false;  // set by the worker, under `mutex`
    bool failed = false;    // set by the worker before `finished`
    std::thread worker;

    bool wait_for(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return finished_changed.wait_for(lock, wait, [this] { return finished; });
    }

    // A program that ends before the count was taken waits for a worker that
    // is about to finish, but not for one held by a file system that does
    // not answer: that one is left to the end of the process, with its
    // counter.
    ~EarlyCount()
    {
        if (!worker.joinable())
            return;
        if (wait_for(std::chrono::milliseconds(100))) {
            worker.join();
        } else {
            worker.detach();
            [[maybe_unused]] TrashCounter* const left = counter.release();
        }
    }
};

EarlyCount& early_count()
{
    static EarlyCount early;
    return early;
}

}  // namespace

void start_early_count()
{
    EarlyCount& early = early_count();
    if (early.counter)
        return;
    // The environment is read here, on the program's thread, before anything
    // changes it.
    early.counter = std::make_unique<TrashCounter>();
    early.worker = std::thread([&early] {
        try {
            early.counter->count_items();
        } catch (...) {
            // A new counter counts again in the first refresh, which handles the error.
            early.failed = true;
        }
        {
            const std::lock_guard<std::mutex> lock(early.mutex);
            early.finished = true;
        }
        early.finished_changed.notify_all();
    });
}

bool early_count_running(std::chrono::milliseconds wait)
{
    EarlyCount& early = early_count();
    return early.worker.joinable() && !early.wait_for(wait);
}

std::unique_ptr<TrashCounter> take_early_counter()
{
    EarlyCount& early = early_count();
    if (early.worker.joinable())
        early.worker.join();
    if (early.failed)
        early.counter.reset();
    return std::move(early.counter);
}

}  // namespace trash
