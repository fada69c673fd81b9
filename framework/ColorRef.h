#pragma once

#include <QColor>
#include <cstdint>

// Colour values as the settings file and the metafiles hold them: 32-bit
// integers 0x00BBGGRR (red in the low byte); the top byte is ignored.
inline QColor ColorFromBgr(std::uint32_t colorBgr)
{
    return QColor(int(colorBgr & 0xFF), int((colorBgr >> 8) & 0xFF), int((colorBgr >> 16) & 0xFF));
}

inline std::int32_t BgrFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
