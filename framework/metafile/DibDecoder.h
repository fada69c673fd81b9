#pragma once

#include "framework/metafile/ByteReader.h"

#include <optional>

namespace metafile {

// Decodes a device-independent bitmap: a BITMAPINFOHEADER (or a larger V4/V5
// header, or the old BITMAPCOREHEADER) with its colour table, and the pixel
// rows. Handles 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with
// bit fields. Returns nothing for kinds it does not draw (run-length or
// JPEG/PNG compression, palette-index colour tables); throws FormatError for a
// header or pixel data that does not fit.
//
// `usage` is the record's colour usage: 0 = RGB colour table, 1 = palette indices.
std::optional<Bitmap> DecodeDib(ByteReader header, ByteReader bits, std::uint32_t usage);

// A packed DIB as WMF records carry it: header, colour table, then the rows.
std::optional<Bitmap> DecodePackedDib(ByteReader packed, std::uint32_t usage);

}  // namespace metafile
