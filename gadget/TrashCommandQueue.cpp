/*
 * Nested calls to Run only append; the outermost call's loop drains the queue in arrival order.
 */
#include "gadget/TrashCommandQueue.h"

TrashCommandQueue::TrashCommandQueue(std::function<void(const Command&)> run, std::function<bool()> ending)
    : run_(std::move(run)), ending_(std::move(ending))
{
}

void TrashCommandQueue::Run(Command command)
{
    waiting_.push_back(std::move(command));
    if (running_)
        return;
    running_ = true;
    while (!waiting_.empty() && !ending_()) {
        // Taken off the queue before it runs, since the command may append more.
        const Command next = std::move(waiting_.front());
        waiting_.pop_front();
        // An exception escaping here would leave running_ true, and later commands would only
        // queue.
        run_(next);
    }
    waiting_.clear();
    running_ = false;
}
