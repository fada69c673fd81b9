#pragma once

#include <QString>
#include <cstdint>

// What the gadget shows for a number of items in the trash.
enum class BinLook { Empty, Full, Fuller };

struct BinDisplay {
    BinLook look = BinLook::Empty;
    QString caption;          // the count labels' text
    bool countVisible = false;
    bool emptyCommandEnabled = false;
    QString summary;          // the count in words: the tooltip, and what screen readers say
};

// The display for `count` items: empty at 0; full below `limit`; fuller from
// `limit` on. A negative count (the low 32 bits of a huge total) is below any
// limit the settings can hold but 0.
BinDisplay DisplayFor(std::int32_t count, std::int32_t limit);
