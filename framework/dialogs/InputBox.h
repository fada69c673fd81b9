#pragma once

#include <QString>

class QWidget;

// The framework's input box: a modal dialog centred on the screen with the
// caption (alone: no program name appended), a prompt, one edit field (at
// most 255 characters) preset with `defaultText` and fully selected, and the
// buttons OK (the default button) and Cancel. It belongs to `owner` (stays
// in front of it, no taskbar button of its own) and blocks every window of
// the program.
//
// Returns the edited text after OK, and `defaultText` unchanged after Cancel,
// Escape or closing the window. A preset longer than 255 characters shows
// (and, after OK, returns) its first 255.
//
// Object names, for tests and accessibility tools: the dialog "InputBox", the
// prompt label "InputBoxPrompt", the edit field "InputBoxEdit", the buttons
// "InputBoxOk" and "InputBoxCancel". The edit field is the prompt's buddy and
// carries the prompt as its accessible name.
QString InputBox(QWidget* owner, const QString& caption, const QString& prompt, const QString& defaultText);

namespace input_box {
inline constexpr int kMaxLength = 255;
}
