#pragma once

#include <QString>
#include <atomic>
#include <exception>
#include <functional>

class QWidget;

// The application object: title, main window, the standard error box and
// the event loop's helpers. One exists per program (`Application`).
class TApplication final {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    // The window whose closing ends the program; set once start-up is over.
    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    // Runs one event's work; an error it does not catch itself ends the
    // event there and is shown in the standard error box.
    void Guard(const std::function<void()>& work);
    void ShowException(const std::exception& error);

    // The standard error box, which gets the error's message. The program
    // hands it in (the dialogs are built on this core, which cannot call
    // them); tests collect the messages instead. Without one an error only
    // goes to the log.
    std::function<void(const QString& message)> ErrorBox;

    // Handles all pending events once.
    void ProcessMessages();

    // Runs the event loop until the program is to end; then the main window
    // leaves the screen. Returns the program's exit status.
    int Run();
    // Ends the program once the event being handled has returned to the
    // event loop: a close request that arrives inside a command (the
    // emptying with its animation) lets the command finish, with the main
    // window still on screen. Open menus and dialogs end at once, as do any
    // a command opens after this. Outside the loop it only hides the main
    // window. From then on Terminated() is true, also as read by a worker
    // thread, so that long work stops between two items.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }

private:
    QString title_;
    QWidget* mainForm_ = nullptr;
    bool running_ = false;
    std::atomic<bool> terminated_{false};
};

extern TApplication* Application;
