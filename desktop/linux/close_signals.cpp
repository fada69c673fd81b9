// The close signals are blocked in every thread of the program and taken by
// one thread of their own, which waits for nothing else. A signal handler
// would run on whichever thread the system picks, first of all the window's
// thread: one that waits in the kernel on a file system that hangs never runs
// it, and the request would wait with it. The watching thread hands each
// request to the event loop through a pipe and starts the close deadline.
// Requests are signals sent to the process (kill, a terminal's Ctrl+C, a
// logout); one sent to a single thread of it stays with that thread.
#include "desktop/close_signals.h"

#include "base/close_deadline.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace desktop {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Watch {
    int requests[2] = {-1, -1};  // read end for the event loop, write end for the watcher
    int stop[2] = {-1, -1};      // tells the watcher to end
    int signals = -1;            // the signalfd of the caught signals
    sigset_t caught {};          // a signal the program was started with ignored stays ignored
    std::thread watcher;
};

Watch* g_watch = nullptr;

void close_pair(int (&fds)[2])
{
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Started programs and forked helpers begin with the signals' usual
// actions: the mask is inherited across exec.
void unblock_in_child()
{
    if (g_watch)
        ::pthread_sigmask(SIG_UNBLOCK, &g_watch->caught, nullptr);
}

void watch(Watch& w)
{
    // Named for a reader of the process's threads (top -H, /proc).
    ::pthread_setname_np(::pthread_self(), "close-signals");
    pollfd fds[2] = {{w.signals, POLLIN, 0}, {w.stop[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info {};
        if (::read(w.signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        // A full pipe already holds a request: losing this byte loses nothing.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(w.requests[1], &byte, 1);
        base::start_close_deadline();
    }
}

}  // namespace

CloseSignals::CloseSignals()
{
    if (g_watch)
        return;
    auto w = std::make_unique<Watch>();
    sigemptyset(&w->caught);
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaddset(&w->caught, signal);
    }
    if (::pipe2(w->requests, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(w->stop, O_CLOEXEC) != 0) {
        close_pair(w->requests);
        close_pair(w->stop);
        return;
    }
    // Blocked before the watcher and every later thread start: they all
    // inherit the mask.
    ::pthread_sigmask(SIG_BLOCK, &w->caught, nullptr);
    w->signals = ::signalfd(-1, &w->caught, SFD_CLOEXEC | SFD_NONBLOCK);
    try {
        if (w->signals < 0)
            throw std::system_error(errno, std::generic_category());
        w->watcher = std::thread(watch, std::ref(*w));
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_UNBLOCK, &w->caught, nullptr);
        if (w->signals >= 0)
            ::close(w->signals);
        close_pair(w->requests);
        close_pair(w->stop);
        return;
    }
    static const bool registered = ::pthread_atfork(nullptr, nullptr, unblock_in_child) == 0;
    (void)registered;
    g_watch = w.release();
    active_ = true;
}

CloseSignals::~CloseSignals()
{
    if (!active_)
        return;
    Watch* const w = g_watch;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(w->stop[1], &byte, 1);
    w->watcher.join();
    // A request that came after the watcher ended is taken here, so that it
    // does not end the process by the signal's own action once unblocked.
    signalfd_siginfo info {};
    while (::read(w->signals, &info, sizeof info) > 0) {
    }
    g_watch = nullptr;
    ::pthread_sigmask(SIG_UNBLOCK, &w->caught, nullptr);
    ::close(w->signals);
    close_pair(w->requests);
    close_pair(w->stop);
    delete w;
}

std::intptr_t CloseSignals::handle() const
{
    return active_ ? g_watch->requests[0] : -1;
}

bool CloseSignals::take()
{
    if (!active_)
        return false;
    bool any = false;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(g_watch->requests[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        any = any || n > 0;
    return any;
}

}  // namespace desktop
