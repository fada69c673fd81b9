// A self-pipe: the signal handler does nothing but write one byte, which is
// safe in a handler; the event loop reads it and does the real work.
#include "shell/close_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end, write end; the handler may only use the write end.
int g_pipe[2] = {-1, -1};
// Which of kSignals got our handler; a signal the program was started with
// ignored (nohup, a background job of a script) stays ignored.
bool g_caught[std::size(kSignals)] = {};

extern "C" void on_close_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

CloseSignals::CloseSignals()
{
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    active_ = true;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    // Interrupted system calls of the program's threads go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction previous {};
        g_caught[i] = ::sigaction(kSignals[i], nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN &&
            ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

CloseSignals::~CloseSignals()
{
    if (!active_)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (g_caught[i])
            std::signal(kSignals[i], SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

std::intptr_t CloseSignals::handle() const
{
    return active_ ? g_pipe[0] : -1;
}

bool CloseSignals::take()
{
    if (!active_)
        return false;
    bool any = false;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(g_pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        any = any || n > 0;
    return any;
}

}  // namespace shell
