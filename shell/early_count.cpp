#include "shell/early_count.h"

#include "shell/bin_counter.h"
#include "shell/environment.h"

#include <thread>

namespace shell {

namespace {

struct EarlyCount {
    std::unique_ptr<BinCounter> counter;
    bool failed = false;  // set by the worker; read after joining it
    std::thread worker;

    // A program that ends before the count was taken waits for the worker.
    ~EarlyCount()
    {
        if (worker.joinable())
            worker.join();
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
    early.counter = std::make_unique<BinCounter>(environment_from_process());
    early.worker = std::thread([&early] {
        try {
            early.counter->count_items();
        } catch (...) {
            // A new counter counts again in the first refresh, which handles the error.
            early.failed = true;
        }
    });
}

std::unique_ptr<BinCounter> take_early_counter()
{
    EarlyCount& early = early_count();
    if (early.worker.joinable())
        early.worker.join();
    if (early.failed)
        early.counter.reset();
    return std::move(early.counter);
}

}  // namespace shell
