/*
 * Turns an item count into display state. Zero keeps the struct's defaults, and a nonzero count
 * turns the labels and the command on.
 */
#include "monitor/BinDisplay.h"

#include "monitor/TrashSummary.h"

BinDisplay DisplayFor(std::int32_t count, std::int32_t limit)
{
    BinDisplay display;
    display.caption = QString::number(count);
    display.summary = TrashSummary(count);
    if (count == 0)
        return display;
    display.look = count < limit ? BinLook::Full : BinLook::Fuller;
    display.countVisible = true;
    display.emptyCommandEnabled = true;
    return display;
}
