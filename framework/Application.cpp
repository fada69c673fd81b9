#include "framework/Application.h"

#include "framework/Log.h"
#include "framework/dialogs/MessageDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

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
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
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
    if (ErrorBoxSink) {
        ErrorBoxSink(ErrorBoxText(message));
        return;
    }
    ShowErrorBox(nullptr, message);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    terminated_.store(true);
    QCoreApplication::quit();
}
