#include "gadget/NumberInput.h"

#include "framework/SysUtils.h"

bool IsDigits(const QString& s)
{
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::int32_t StrToInt(const QString& s)
{
    // toInt refuses what lies outside the 32-bit range; it would take blanks
    // around the number, which the framework's conversion does not.
    bool ok = false;
    const int value = s.toInt(&ok, 10);
    if (!ok || s.trimmed() != s)
        throw EConvertError(("'" + s + "' is not a valid integer value").toStdString());
    return value;
}
