#pragma once

#include <QString>
#include <cstdint>

// True when every character is one of "0" to "9"; true for the empty text.
bool IsDigits(const QString& s);

// The framework's text-to-integer conversion: a signed 32-bit decimal
// number, else EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(const QString& s);
