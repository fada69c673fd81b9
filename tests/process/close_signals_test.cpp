// The signals that ask the program to end become readable requests instead
// of ending the process, whatever its window's thread is doing; each one
// also starts the close deadline, which ends a process that did not close by
// itself with status 0. A signal the program was started with ignored stays
// ignored (nohup, a script's background job). Each case runs in a child
// process of its own, since the deadline ends the process it runs in.
#include "desktop/close_signals.h"

#include "tests/process/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using process_tests::ended_with_status_zero;
using process_tests::Ending;
using process_tests::run_child;
using process_tests::say;

bool readable_within(std::intptr_t handle, int ms)
{
    pollfd fd{static_cast<int>(handle), POLLIN, 0};
    return ::poll(&fd, 1, ms) == 1;
}

void sleep_forever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(CloseSignals, EachSignalBecomesOneRequestAndTheDeadlineEndsTheProcessWithStatusZero)
{
    const Ending ending = run_child([](int out) {
        desktop::CloseSignals taker;
        say(out, taker.handle() >= 0 ? "handle " : "no handle ");
        say(out, taker.take() ? "early " : "");
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ::kill(::getpid(), signal);
            const bool came = readable_within(taker.handle(), 5000);
            say(out, came && taker.take() && !taker.take() ? "one " : "not one ");
        }
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        say(out, taker.take() && !taker.take() ? "together " : "apart ");
        // The orderly close never comes: the deadline ends the process.
        sleep_forever();
    });
    EXPECT_EQ(ending.said, "handle one one one together ");
    EXPECT_TRUE(ended_with_status_zero(ending)) << "wait status " << ending.status;
}

TEST(CloseSignals, ARequestEndsAProcessWhoseWindowThreadWaitsInTheKernel)
{
    const Ending ending = run_child(
        [](int out) {
            const desktop::CloseSignals requests;
            // The window's thread waits on something that never answers.
            int never[2];
            [[maybe_unused]] const int made = ::pipe(never);
            say(out, "waiting");
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(never[0], &byte, 1);
            say(out, " woke");
        },
        [](pid_t child) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(child, SIGTERM);
        });
    EXPECT_EQ(ending.said, "waiting");
    EXPECT_TRUE(ended_with_status_zero(ending)) << "wait status " << ending.status;
}

TEST(CloseSignals, ASignalIgnoredAtStartStaysIgnored)
{
    const Ending ending = run_child([](int out) {
        std::signal(SIGHUP, SIG_IGN);
        {
            const desktop::CloseSignals requests;
            ::kill(::getpid(), SIGHUP);
            say(out, readable_within(requests.handle(), 300) ? "request " : "none ");
        }
        say(out, std::signal(SIGHUP, SIG_DFL) == SIG_IGN ? "ignored" : "not ignored");
        ::_exit(0);
    });
    EXPECT_EQ(ending.said, "none ignored");
    EXPECT_TRUE(ended_with_status_zero(ending)) << "wait status " << ending.status;
}

TEST(CloseSignals, TheDefaultActionComesBackWhenTheObjectGoes)
{
    const Ending ending = run_child([](int) {
        { const desktop::CloseSignals requests; }
        ::kill(::getpid(), SIGTERM);
        sleep_forever();
    });
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGTERM) << "wait status " << ending.status;
}

TEST(CloseSignals, AStartedProgramGetsTheSignalsUsualActions)
{
    const Ending ending = run_child([](int out) {
        const desktop::CloseSignals requests;
        const pid_t program = ::fork();
        if (program == 0) {
            ::execlp("sleep", "sleep", "10", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(program, SIGTERM);
        int status = 0;
        ::waitpid(program, &status, 0);
        say(out, WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? "ended by SIGTERM" : "not ended by it");
        ::_exit(0);
    });
    EXPECT_EQ(ending.said, "ended by SIGTERM");
}

}  // namespace
