#include "gadget/linux/BackgroundJob.h"

#include "framework/Application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <exception>
#include <limits>
#include <thread>

BackgroundJob::BackgroundJob(QWidget* owner, QString caption, QString label)
    : owner_(owner), caption_(std::move(caption)), label_(std::move(label))
{
}

namespace {

constexpr int kShowProgressAfterMs = 400;

// The modal progress window, set up hidden: it appears when the work takes
// more than a moment (short work finishes before), and only while no
// question is open: shown later, an application-modal window would take the
// input away from the question. So the job's poll shows it, never the
// dialog's own timer.
void SetUpProgressWindow(QProgressDialog& window, const QString& caption)
{
    window.setWindowTitle(caption);
    window.setWindowModality(Qt::ApplicationModal);
    window.setCancelButton(nullptr);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(std::numeric_limits<int>::max());
}

// Handles events by hand until `finished`, rather than in a nested event
// loop: a loop would return at once when the program is quitting, and the
// worker may still be waiting for an answer from this thread. Until the
// progress window shows and blocks the gadget, input waits for the work to
// end: a second drop or an emptying must not start in the middle of this one.
// (A question asked meanwhile runs its own loop and gets its input as usual.)
void HandleEventsUntil(const std::atomic<bool>& finished, const QProgressDialog& progressWindow)
{
    while (!finished.load()) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!progressWindow.isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags);
    }
}

}  // namespace

void BackgroundJob::PollProgress(QProgressDialog& progressWindow, const QElapsedTimer& started)
{
    if (!progressWindow.isVisible()) {
        if (asking_ || started.elapsed() < kShowProgressAfterMs)
            return;
        progressWindow.show();
        // Over the window the drop came from, as the questions come.
        progressWindow.raise();
        progressWindow.activateWindow();
    }
    const auto total = total_.load();
    if (total > 0) {
        progressWindow.setMaximum(static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
        progressWindow.setValue(static_cast<int>(std::min<std::size_t>(done_.load(), INT_MAX)));
    }
}

void BackgroundJob::Run(const std::function<void(const Progress& progress)>& work)
{
    QProgressDialog progressWindow(label_, QString(), 0, 0, owner_);
    SetUpProgressWindow(progressWindow, caption_);
    QElapsedTimer started;
    started.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &progressWindow, [&] { PollProgress(progressWindow, started); });
    poll.start(50);

    std::atomic<bool> finished{false};
    QObject waker;
    // An error of the work is raised again on the window's thread, where
    // the event's handler reports it; escaping the worker it would end the
    // program.
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work([this](std::size_t done, std::size_t total) {
                done_.store(done);
                total_.store(total);
            });
        } catch (...) {
            error = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
    });
    HandleEventsUntil(finished, progressWindow);
    worker.join();
    poll.stop();
    if (error)
        std::rethrow_exception(error);
}

bool BackgroundJob::AskOnWindowThread(const std::function<bool()>& question)
{
    bool answer = false;
    QMetaObject::invokeMethod(
        owner_,
        [&] {
            asking_ = true;
            answer = question();
            asking_ = false;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

bool BackgroundJob::StopRequested()
{
    return Application && Application->Terminated();
}
