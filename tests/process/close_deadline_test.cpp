// A close request's deadline ends the process with status 0 once it has
// passed, but never in the middle of a write that must not be cut.
#include "shell/close_deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Ending {
    int status = -1;           // the wait status
    std::string said;          // what the child wrote before it ended
    Clock::duration took{};    // from the fork to its end
};

// Runs `body` in a child process that writes to `out`, and waits for the
// child to end (it is killed after 20 s, which fails the test).
Ending run_child(const std::function<void(int out)>& body)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const Clock::time_point started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(20);
        body(fds[1]);
        ::_exit(99);  // the deadline did not end it
    }
    ::close(fds[1]);
    Ending ending;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        ending.said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, &ending.status, 0);
    ending.took = Clock::now() - started;
    return ending;
}

void say(int out, const char* text)
{
    [[maybe_unused]] const ssize_t n = ::write(out, text, std::char_traits<char>::length(text));
}

TEST(CloseDeadline, EndsTheProcessWithStatusZeroOnceItHasPassed)
{
    const Ending ending = run_child([](int out) {
        shell::start_close_deadline();
        shell::start_close_deadline();  // a second request changes nothing
        say(out, "started ");
        // The window's thread hangs.
        std::this_thread::sleep_for(std::chrono::seconds(15));
        say(out, "woke");
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
    EXPECT_EQ(ending.said, "started ");
    EXPECT_GE(ending.took, shell::kCloseDeadline - std::chrono::milliseconds(50)) << "ended before the deadline";
}

TEST(CloseDeadline, WaitsForAWriteUnderWay)
{
    const Ending ending = run_child([](int out) {
        shell::start_close_deadline();
        {
            const shell::CloseDeadlineHold hold;
            say(out, "writing ");
            std::this_thread::sleep_for(shell::kCloseDeadline + std::chrono::milliseconds(700));
            say(out, "written ");
        }
        std::this_thread::sleep_for(std::chrono::seconds(15));
        say(out, "woke");
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
    EXPECT_EQ(ending.said, "writing written ");
}

TEST(CloseDeadline, AWriteAfterTheDeadlineDoesNotBegin)
{
    const Ending ending = run_child([](int out) {
        shell::start_close_deadline();
        // Past the deadline, yet the process is still there (the deadline's
        // thread has not been scheduled yet): a new write ends it at once.
        std::this_thread::sleep_for(shell::kCloseDeadline);
        for (;;) {
            const shell::CloseDeadlineHold hold;
            say(out, "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
}

TEST(CloseDeadline, NotStartedWithoutARequest)
{
    EXPECT_FALSE(shell::close_deadline_started());
    { const shell::CloseDeadlineHold hold; }
    EXPECT_FALSE(shell::close_deadline_started());
}

}  // namespace
