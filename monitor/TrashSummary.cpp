/*
 * Puts a count into a sentence, with its own wording for zero and one.
 */
#include "monitor/TrashSummary.h"

#include "monitor/BinName.h"

QString TrashSummary(std::int32_t count)
{
    if (count == 0)
        return QStringLiteral("The %1 is empty").arg(BinName());
    if (count == 1)
        return QStringLiteral("1 item in the %1").arg(BinName());
    // Negative counts land here too, sign kept: -5 reads "-5 items".
    return QStringLiteral("%1 items in the %2").arg(count).arg(BinName());  // no digit grouping
}
