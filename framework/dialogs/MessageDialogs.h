#pragma once

#include <QString>

#include <functional>

class QWidget;

// The framework's message dialogs. Every box is modal; object names for tests:
// "ErrorBox", "AboutBox", "ConfirmBox".

// The application title, the caption of the standard error box.
inline const QString kApplicationTitle = QStringLiteral("Trashlet");

// The text the standard error box shows for `message`: the message with a full
// stop added when it is not empty and its last character's code is above that
// of "." (so one after a letter or a digit, none after ".", "'", ")" or "!").
QString ErrorBoxText(const QString& message);

// The standard error box: caption kApplicationTitle, the error (critical)
// icon, one OK button, ErrorBoxText(message) as text, modal to the window of
// `parent`. Returns when it closes. On Windows it is the system's message box
// (a dialog box, class "#32770"), elsewhere Qt's ("ErrorBox").
void ShowErrorBox(QWidget* parent, const QString& message);

// Every box belongs to the window given as its parent (stays in front of it,
// no taskbar button of its own) and carries its caption alone.

// The About box, owned by `owner`: a message dialog of the information kind
// with the single button OK and the caption "About", the application icon
// (QApplication::windowIcon() at 32 x 32) in place of the information icon,
// modal and centred on the screen; released when it closes. Line breaks may be
// "\r\n" or "\n". Returns the dialog's modal result: the QMessageBox button
// code, QMessageBox::Ok (also for Escape or closing the window).
int ShowAbout(QWidget* owner, const QString& text);

// The default system beep: the display's bell.
void Beep();

// Test seam: while one of these lives, Beep() calls its sink instead of
// ringing the bell (the offscreen platform has no bell to listen to).
class BeepSinkForTesting final {
public:
    explicit BeepSinkForTesting(std::function<void()> sink);
    ~BeepSinkForTesting();
    BeepSinkForTesting(const BeepSinkForTesting&) = delete;
    BeepSinkForTesting& operator=(const BeepSinkForTesting&) = delete;

private:
    std::function<void()> previous_;
};

// A Yes/No question with the question icon. `defaultYes` picks the default
// button (taken by Enter); Escape and closing the window answer No. Returns
// true for Yes.
bool ConfirmYesNo(QWidget* parent, const QString& caption, const QString& text, bool defaultYes);
