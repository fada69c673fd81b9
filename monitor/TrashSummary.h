#pragma once

#include <QString>

#include <cstdint>

// The count in words, for the gadget's tooltip and for screen readers: the
// full number, which the 21-pixel count label cuts from four digits on.
QString TrashSummary(std::int32_t count);
