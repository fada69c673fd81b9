#include "framework/Application.h"

#include "framework/Log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

TApplication* Application = nullptr;

TApplication::TApplication()
{
    Application = this;
    RouteShellLogToQt();
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

void TApplication::SetTitle(const QString& title)
{
    title_ = title;
    // The name only, not the display name: with a display name set, the
    // toolkit appends it to every window title ("Interval - Trashlet"), and
    // each dialog carries exactly its own caption. The display name still
    // reads as the title where the desktop lists the program.
    QApplication::setApplicationName(title);
}

void TApplication::Guard(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    if (!ErrorBox) {
        qCWarning(lcTrashlet) << "error with no error box to show it in:" << message;
        return;
    }
    ErrorBox(message);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::Run()
{
    int status = 0;
    if (!terminated_) {
        running_ = true;
        status = QApplication::exec();
        running_ = false;
    }
    if (mainForm_)
        mainForm_->hide();
    return status;
}

void TApplication::Terminate()
{
    terminated_.store(true);
    if (!running_) {
        if (mainForm_)
            mainForm_->hide();
        return;
    }
    // Not QCoreApplication::quit(): in a widget program that closes every
    // window first, and the gadget would vanish in the middle of a command.
    // exit() only tells the running loops to return; the main loop does so
    // when the command in progress has returned to it.
    QCoreApplication::exit(0);
}
