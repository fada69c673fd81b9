#include "gadget/BackgroundJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <climits>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <thread>

BackgroundJob::BackgroundJob(QWidget* owner, QString caption, QString label)
    : owner_(owner), caption_(std::move(caption)), label_(std::move(label))
{
}

void BackgroundJob::Run(const std::function<void(const Progress& progress)>& work)
{
    QProgressDialog progressWindow(label_, QString(), 0, 0, owner_);
    progressWindow.setWindowTitle(caption_);
    progressWindow.setWindowModality(Qt::ApplicationModal);
    progressWindow.setCancelButton(nullptr);
    progressWindow.setAutoClose(false);
    progressWindow.setAutoReset(false);
    // Short work finishes before the window would appear.
    progressWindow.setMinimumDuration(400);
    progressWindow.setValue(0);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &progressWindow, [&] {
        const auto total = total_.load();
        if (total > 0) {
            progressWindow.setMaximum(static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
            progressWindow.setValue(static_cast<int>(std::min<std::size_t>(done_.load(), INT_MAX)));
        }
    });
    poll.start(50);

    std::atomic<bool> finished{false};
    QObject waker;
    std::thread worker([&] {
        work([this](std::size_t done, std::size_t total) {
            done_.store(done);
            total_.store(total);
        });
        finished.store(true);
        QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
    });
    // Handle events by hand rather than in a nested event loop: a loop would
    // return at once when the program is quitting, and the worker may still
    // be waiting for an answer from this thread.
    while (!finished.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    poll.stop();
}

bool BackgroundJob::AskOnWindowThread(const std::function<bool()>& question)
{
    bool answer = false;
    QMetaObject::invokeMethod(
        owner_, [&] { answer = question(); }, Qt::BlockingQueuedConnection);
    return answer;
}
