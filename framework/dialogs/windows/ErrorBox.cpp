// The standard error box on Windows: the system's message box, owned by the
// window that shows it and modal to it. Its own message loop dispatches Qt's
// window messages, so timers and the tray icon go on while it is open.
#include "framework/dialogs/MessageDialogs.h"

#include <QWidget>

#include <windows.h>

void ShowErrorBox(QWidget* parent, const QString& message)
{
    const HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    const QString text = ErrorBoxText(message);
    MessageBoxW(owner, reinterpret_cast<const wchar_t*>(text.utf16()),
                reinterpret_cast<const wchar_t*>(kApplicationTitle.utf16()), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}
