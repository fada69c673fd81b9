// The signals that ask the program to end become readable requests instead
// of ending the process; a signal the program was started with ignored stays
// ignored (nohup, a script's background job).
#include "shell/close_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(CloseSignals, EachSignalBecomesOneRequestAndTheProcessLivesOn)
{
    shell::CloseSignals taker;
    ASSERT_GE(taker.handle(), 0);
    EXPECT_FALSE(taker.take()) << "nothing yet";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(taker.take()) << signal;
        EXPECT_FALSE(taker.take()) << "taken once: " << signal;
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(taker.take()) << "two requests are taken together";
    EXPECT_FALSE(taker.take());
}

TEST(CloseSignals, ASignalIgnoredAtStartStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    {
        shell::CloseSignals requests;
        ASSERT_EQ(std::raise(SIGHUP), 0);
        EXPECT_FALSE(requests.take());
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(requests.take());
    }
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN) << "still ignored after the object went";
}

TEST(CloseSignals, TheDefaultActionComesBackWhenTheObjectGoes)
{
    { const shell::CloseSignals requests; }
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);
}

}  // namespace
