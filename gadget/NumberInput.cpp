#include "gadget/NumberInput.h"

#include "framework/SysUtils.h"

#include <limits>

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
    bool ok = false;
    const qlonglong value = s.toLongLong(&ok, 10);
    if (!ok || s.isEmpty() || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max() || s.trimmed() != s)
        throw EConvertError(("'" + s + "' is not a valid integer value").toStdString());
    return static_cast<std::int32_t>(value);
}
