// Trash commands one at a time, without a window: through the application's
// own guard, which shows each command's error and goes on.
#include "framework/Application.h"
#include "gadget/TrashCommandQueue.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class TrashCommandQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Errors go into the same log as the commands, so one comparison covers the order of both.
        application.ErrorBox = [this](const QString& message) { log << QStringLiteral("error box: ") + message; };
    }

    TApplication application;
    QStringList log;
    // The queue gets two callbacks: one runs a command inside the guard, the other tells whether
    // the program is ending. Both use application, which is declared first and so outlives the
    // queue.
    TrashCommandQueue queue{[this](const TrashCommandQueue::Command& command) { application.Guard(command); },
                            [this] { return application.Terminated(); }};
};

TEST_F(TrashCommandQueueTest, CommandsThatArriveWhileOneRunsWaitForItAndRunInTheirOrder)
{
    queue.Run([this] {
        log << QStringLiteral("drop starts");
        // Called from inside a running command, Run() stores the new command and returns, which is
        // why "drop ends" is logged before "empty".
        queue.Run([this] {
            log << QStringLiteral("empty");
            throw std::runtime_error("cannot empty");
        });
        queue.Run([this] { log << QStringLiteral("second drop"); });
        log << QStringLiteral("drop ends");
    });
    // The outer Run() returns after the waiting commands have run, so the log is complete here
    // without an event loop.
    EXPECT_EQ(log.join(QLatin1Char('|')),
              QStringLiteral("drop starts|drop ends|empty|error box: cannot empty|second drop"));

    log.clear();
    queue.Run([this] { log << QStringLiteral("later"); });
    EXPECT_EQ(log, QStringList{QStringLiteral("later")}) << "an idle queue runs a command at once";
}

TEST_F(TrashCommandQueueTest, WhatWaitsWhenTheProgramIsEndingNeverRuns)
{
    queue.Run([this] {
        log << QStringLiteral("empty starts");
        queue.Run([this] { log << QStringLiteral("drop"); });
        application.Terminate();  // Exit, chosen while the emptying runs
        log << QStringLiteral("empty ends");
    });
    // The queue is idle again here, but a command that arrives after Terminate() is dropped too.
    queue.Run([this] { log << QStringLiteral("another drop"); });
    EXPECT_EQ(log, (QStringList{QStringLiteral("empty starts"), QStringLiteral("empty ends")}));
}

}  // namespace
