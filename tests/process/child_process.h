#pragma once

// Runs a piece of a test in a child process of its own: the close deadline
// and the close signals end the process they run in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace process_tests {

struct Ending {
    int status = -1;                                // the wait status
    std::string said;                               // what the child wrote before it ended
    std::chrono::steady_clock::duration took{};     // from the fork to its end
};

// Runs `body` in a child process, with `out` to write to (the child is
// killed by SIGALRM after 20 s); `outside` runs in this process meanwhile,
// with the child's pid. Waits for the child to end.
inline Ending run_child(const std::function<void(int out)>& body,
                        const std::function<void(pid_t child)>& outside = {})
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(20);
        body(fds[1]);
        ::_exit(99);  // nothing ended it
    }
    ::close(fds[1]);
    if (outside)
        outside(child);
    Ending ending;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        ending.said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, &ending.status, 0);
    ending.took = std::chrono::steady_clock::now() - started;
    return ending;
}

inline void say(int out, const std::string& text)
{
    [[maybe_unused]] const ssize_t n = ::write(out, text.data(), text.size());
}

inline bool ended_with_status_zero(const Ending& ending)
{
    return WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0;
}

}  // namespace process_tests
