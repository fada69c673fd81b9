/*
 * Words a count in one of three forms, with zero and one as special cases.
 */
#include "monitor/TrashSummary.h"

QString TrashSummary(std::int32_t count)
{
    if (count == 0)
        return QStringLiteral("The trash is empty");
    if (count == 1)
        return QStringLiteral("1 item in the trash");
    return QStringLiteral("%1 items in the trash").arg(count);  // no digit grouping
}
