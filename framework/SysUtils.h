#pragma once

#include <stdexcept>
#include <string>

// The framework's error types, from its basic run-time unit, SysUtils. To a
// Qt reader: plain std::runtime_error classes; throwing one takes the place of
// a QMessageBox::critical on the spot. Failures travel as exceptions; what is
// not caught by the program reaches the application's standard error box,
// which shows `what()` as its text. Plain C++ so the INI codec and the
// platform layer can raise them too.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings write that the system refused: "Unable to write to %s".
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A text that is not a number: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A picture that cannot be loaded (unknown extension, broken contents).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// The system could not supply a timer: "Not enough timers available".
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
