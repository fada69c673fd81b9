// A close request's deadline ends the process with status 0 once it has
// passed, but never in the middle of a write that must not be cut.
#include "base/close_deadline.h"

#include "tests/process/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using process_tests::Ending;
using process_tests::run_child;
using process_tests::say;

TEST(CloseDeadline, EndsTheProcessWithStatusZeroOnceItHasPassed)
{
    const Ending ending = run_child([](int out) {
        base::start_close_deadline();
        base::start_close_deadline();  // a second request changes nothing
        say(out, "started ");
        // The window's thread hangs.
        std::this_thread::sleep_for(std::chrono::seconds(15));
        say(out, "woke");
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
    EXPECT_EQ(ending.said, "started ");
    EXPECT_GE(ending.took, base::kCloseDeadline - std::chrono::milliseconds(50)) << "ended before the deadline";
}

TEST(CloseDeadline, WaitsForAWriteUnderWay)
{
    const Ending ending = run_child([](int out) {
        base::start_close_deadline();
        {
            const base::CloseDeadlineHold hold;
            say(out, "writing ");
            std::this_thread::sleep_for(base::kCloseDeadline + std::chrono::milliseconds(700));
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
        base::start_close_deadline();
        // Past the deadline, yet the process is still there (the deadline's
        // thread has not been scheduled yet): a new write ends it at once.
        std::this_thread::sleep_for(base::kCloseDeadline);
        for (;;) {
            const base::CloseDeadlineHold hold;
            say(out, "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
}

TEST(CloseDeadline, NotStartedWithoutARequest)
{
    EXPECT_FALSE(base::close_deadline_started());
    { const base::CloseDeadlineHold hold; }
    EXPECT_FALSE(base::close_deadline_started());
}

}  // namespace
