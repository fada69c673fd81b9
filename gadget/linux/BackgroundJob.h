#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>

class QElapsedTimer;
class QProgressDialog;
class QWidget;

// Long trash work (a big drop, emptying a big trash) runs on a worker
// thread while the window's thread keeps handling events: a modal progress
// window appears when the work takes more than a moment, and timer ticks and
// tray events still arrive. Questions for the user are asked on the
// window's thread while the worker waits for the answer.
class BackgroundJob final {
public:
    BackgroundJob(QWidget* owner, QString caption, QString label);

    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    // Runs `work` on a worker thread and returns when it has finished; an
    // exception of `work` is thrown again here.
    void Run(const std::function<void(const Progress& progress)>& work);

    // From the worker: runs `question` on the window's thread and returns
    // its answer.
    bool AskOnWindowThread(const std::function<bool()>& question);

    // From the worker, between two items: true once the program is ending
    // (the gadget was closed); the work stops after the item it is on.
    static bool StopRequested();

private:
    // Shows the progress window once the work has taken a moment (and no
    // question is open), and keeps its bar at the work's progress.
    void PollProgress(QProgressDialog& progressWindow, const QElapsedTimer& started);

    QWidget* owner_;
    QString caption_;
    QString label_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    bool asking_ = false;  // a question is open; used on the window's thread only
};
