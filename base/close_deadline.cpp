#include "base/close_deadline.h"

#include "base/let_go.h"

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace base {
namespace {

std::atomic<bool> g_started{false};
// Set when the deadline has passed and the process is to end; with
// g_holds, both sides of the hand-over below read what the other wrote.
std::atomic<bool> g_ending{false};
std::atomic<int> g_holds{0};

[[noreturn]] void end_process()
{
    // A thread stuck in the kernel would keep the ended process, and every
    // descriptor it holds, until its file system answers: the windows would
    // stay on the screen and the lock held. So let go of them first.
    let_go_of_open_files();
    // No destructors, no atexit handlers: they may wait on the very thread
    // that hangs. Output streams were flushed by their own writes.
    std::_Exit(0);
}

void run_deadline()
{
    std::this_thread::sleep_for(kCloseDeadline);
    // First mark the end, then look for work under way: a hold made after
    // the mark sees it and ends the process itself before it begins; one
    // made before it is seen here and waited for.
    g_ending.store(true);
    while (g_holds.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    end_process();
}

}  // namespace

void start_close_deadline()
{
    if (g_started.exchange(true))
        return;
    // Detached: a program that ends in time leaves it asleep, and the
    // process's end takes it along. It touches only the atomics above,
    // which static destruction does not end.
    try {
        std::thread(run_deadline).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the orderly close is all there is.
    }
}

bool close_deadline_started()
{
    return g_started.load();
}

CloseDeadlineHold::CloseDeadlineHold()
{
    g_holds.fetch_add(1);
    if (g_ending.load())
        end_process();
}

CloseDeadlineHold::~CloseDeadlineHold()
{
    g_holds.fetch_sub(1);
}

}  // namespace base
