#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace metafile {

// Text of 8-bit records (WMF text, EMR_EXTTEXTOUTA) in the Western Windows
// code page 1252, which is what such drawings almost always carry.
inline std::u16string DecodeAnsi(std::span<const std::uint8_t> bytes)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::u16string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
    return out;
}

}  // namespace metafile
