/*
 * Turns a device-independent bitmap into a Bitmap of 0xAARRGGBB pixels stored top row first. Both
 * entry points take the same path: parse the header, turn away kinds that are not drawn, cut out
 * the colour table, then convert row by row. They differ in where the rows come from: a separate
 * reader, or the bytes right behind the table. An undrawable kind gives nullopt so that a caller
 * can carry on without it, while data that fails a check throws FormatError. The kind is tested
 * before the table is measured, because the later steps count on a known bit depth.
 */
#include "framework/metafile/DibDecoder.h"

#include <array>
#include <bit>
#include <cstdlib>

namespace metafile {
namespace {

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // > 0: bottom row first
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Set when the masks came from the file; otherwise ChannelMasks picks defaults by depth.
    bool hasMasks = false;
    // The 12-byte header: sizes are unsigned 16-bit, so rows are bottom-up, and colour table
    // entries take three bytes instead of four.
    bool core = false;
};

// Reads the header and leaves `r` at the colour table.
DibHeader ReadHeader(ByteReader& r)
{
    // The header must start at offset 0 of `r`: its size is compared with the whole reader and the
    // final seek is absolute.
    DibHeader h;
    h.headerSize = r.U32();
    if (h.headerSize == 12) {
        h.core = true;
        h.width = r.U16();
        h.height = r.U16();
        if (r.U16() != 1)
            throw FormatError("bitmap planes");
        h.bitCount = r.U16();
        return h;
    }
    if (h.headerSize < 40 || h.headerSize > r.size())
        throw FormatError("bitmap header size");
    h.width = r.I32();
    h.height = r.I32();
    r.U16();  // planes: writers are not consistent about it
    h.bitCount = r.U16();
    h.compression = r.U32();
    r.U32();  // image size
    r.I32();  // x pixels per metre
    r.I32();  // y pixels per metre
    h.colorsUsed = r.U32();
    r.U32();  // colours important
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        // Masks are part of a V4/V5 header, or follow a plain 40-byte header.
        h.masks[0] = r.U32();
        h.masks[1] = r.U32();
        h.masks[2] = r.U32();
        if (h.compression == BI_ALPHABITFIELDS || h.headerSize >= 56)
            h.masks[3] = r.U32();
        h.hasMasks = true;
    }
    const std::size_t afterHeader = h.headerSize
        + ((h.hasMasks && h.headerSize == 40) ? (h.compression == BI_ALPHABITFIELDS ? 16 : 12) : 0);
    // Skips the header fields not read above, but never moves back over masks already read. A
    // 124-byte header with three masks has been read up to 52 and jumps to 124; a 40-byte one
    // gives 40 + 12 = 52, where the reader already stands.
    r.Seek(std::max(afterHeader, r.pos()));
    return h;
}

// Scales the bits under `mask` to 0..255, rounding to nearest. With mask 0x7C00 the field has 5
// bits and max 31, so a field value of 16 gives (16 * 255 + 15) / 31 = 132. The 64-bit product
// keeps a wide mask from overflowing.
std::uint32_t ExpandMasked(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t v = (value & mask) >> shift;
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    if (max == 0)
        return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
}

std::size_t PaletteSize(const DibHeader& h)
{
    if (h.bitCount > 8)
        return h.colorsUsed;  // optional table, skipped
    // A count of 0 stands for the full table, 16 entries at 4 bits. A larger claim is cut to what
    // the pixels can index: 300 at 8 bits becomes 256.
    const std::size_t full = std::size_t{1} << h.bitCount;
    return h.colorsUsed == 0 ? full : std::min<std::size_t>(h.colorsUsed, full);
}

std::size_t TableBytes(const DibHeader& h, std::uint32_t usage)
{
    const std::size_t entries = PaletteSize(h);
    if (usage == 1)
        return entries * 2;
    return entries * (h.core ? 3 : 4);
}

// Must pass before PaletteSize is used: it limits the depth to the six listed values, which keeps
// the shift there in range.
bool Drawable(const DibHeader& h, std::uint32_t usage)
{
    if (usage != 0)
        return false;
    switch (h.bitCount) {
    case 1: case 4: case 8: case 24:
        return h.compression == BI_RGB;
    case 16: case 32:
        return h.compression == BI_RGB || h.compression == BI_BITFIELDS
            || h.compression == BI_ALPHABITFIELDS;
    default:
        return false;
    }
}

void CheckSize(const DibHeader& h)
{
    // INT32_MIN is ruled out before std::abs, which cannot represent its positive value. The pixel
    // limit is tested as well as the sides, as two permitted sides can still multiply to too much
    // memory.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || h.width > kMaxBitmapSide
        || std::abs(h.height) > kMaxBitmapSide
        || static_cast<std::size_t>(h.width) * static_cast<std::size_t>(std::abs(h.height))
            > kMaxBitmapPixels)
        throw FormatError("bitmap dimensions");
}

// The colour table of an indexed bitmap as 0xAARRGGBB (opaque); empty for
// deeper ones, which may carry an optional table of any claimed length that
// is skipped.
std::vector<std::uint32_t> ReadColourTable(const DibHeader& h, ByteReader palette)
{
    std::vector<std::uint32_t> table(h.bitCount <= 8 ? PaletteSize(h) : 0, 0xFF000000u);
    for (auto& entry : table) {
        // Entries are stored blue first: the bytes 10 20 30 in hex become 0xFF302010. The fourth
        // byte of the longer form is read only to step over it.
        const std::uint32_t b = palette.U8();
        const std::uint32_t g = palette.U8();
        const std::uint32_t rr = palette.U8();
        if (!h.core)
            palette.U8();
        entry = 0xFF000000u | (rr << 16) | (g << 8) | b;
    }
    return table;
}

// The red, green, blue and alpha masks of a 16- or 32-bit bitmap: its own,
// or the defaults of its depth.
std::array<std::uint32_t, 4> ChannelMasks(const DibHeader& h)
{
    if (h.hasMasks)
        return {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    // The fourth byte is kept: only alpha-blending records give it a meaning.
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
}

// Pixel `x` of a row as 0xAARRGGBB.
std::uint32_t PixelAt(const DibHeader& h, const std::uint8_t* src, int x, const std::vector<std::uint32_t>& table,
                      const std::array<std::uint32_t, 4>& masks)
{
    // A file may supply fewer colours than its depth can index; pixels beyond the table come out
    // opaque black.
    const auto indexed = [&](std::size_t i) { return i < table.size() ? table[i] : 0xFF000000u; };
    switch (h.bitCount) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. At 4
    // bits, even x takes the high half of the byte.
    case 1: return indexed((src[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return indexed((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return indexed(src[x]);
    case 24:
        return 0xFF000000u | (std::uint32_t{src[3 * x + 2]} << 16) | (std::uint32_t{src[3 * x + 1]} << 8) | src[3 * x];
    case 16:
    case 32: {
        const std::uint32_t v = h.bitCount == 16
            ? src[2 * x] | (std::uint32_t{src[2 * x + 1]} << 8)
            : src[4 * x] | (std::uint32_t{src[4 * x + 1]} << 8) | (std::uint32_t{src[4 * x + 2]} << 16)
                | (std::uint32_t{src[4 * x + 3]} << 24);
        // Without an alpha mask the pixel is opaque; ExpandMasked would return 0 for it and make
        // the pixel transparent.
        const std::uint32_t a = masks[3] ? ExpandMasked(v, masks[3]) : 255;
        return (a << 24) | (ExpandMasked(v, masks[0]) << 16) | (ExpandMasked(v, masks[1]) << 8)
            | ExpandMasked(v, masks[2]);
    }
    }
    return 0;
}

Bitmap DecodeRows(const DibHeader& h, ByteReader palette, ByteReader bits)
{
    CheckSize(h);
    const int width = h.width;
    const int height = std::abs(h.height);
    const bool bottomUp = h.height > 0;
    // Only indexed bitmaps use the table (at most 256 entries).
    const std::vector<std::uint32_t> table = ReadColourTable(h, palette);
    const std::array<std::uint32_t, 4> masks = ChannelMasks(h);

    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16. The
    // check below asks for the padding of the last row too.
    const std::size_t stride = ((static_cast<std::size_t>(width) * h.bitCount + 31) / 32) * 4;
    if (stride * static_cast<std::size_t>(height) > bits.size())
        throw FormatError("bitmap bits");

    Bitmap out;
    out.width = width;
    out.height = height;
    out.bottomUp = bottomUp;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    const std::uint8_t* base = bits.data().data();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = base + stride * static_cast<std::size_t>(row);
        // The output is top-down either way: with height 3, the first row of a bottom-up source
        // lands in output row 2. `out.bottomUp` still records the source order.
        std::uint32_t* dst = out.pixels.data()
            + static_cast<std::size_t>(bottomUp ? height - 1 - row : row) * width;
        for (int x = 0; x < width; ++x)
            dst[x] = PixelAt(h, src, x, table, masks);
    }
    return out;
}

}  // namespace

std::optional<Bitmap> DecodeDib(ByteReader header, ByteReader bits, std::uint32_t usage)
{
    const DibHeader h = ReadHeader(header);
    if (!Drawable(h, usage))
        return std::nullopt;
    const std::size_t tableBytes = TableBytes(h, usage);
    // The table is clamped to what the header block holds, because a deeper bitmap may claim an
    // optional table that is absent. Only an indexed one, whose pixels need it, is refused for
    // that.
    ByteReader palette = header.Sub(header.pos(), std::min(tableBytes, header.remaining()));
    if (h.bitCount <= 8 && palette.size() < tableBytes)
        throw FormatError("bitmap colour table");
    return DecodeRows(h, palette, bits);
}

std::optional<Bitmap> DecodePackedDib(ByteReader packed, std::uint32_t usage)
{
    ByteReader r = packed;
    const DibHeader h = ReadHeader(r);
    if (!Drawable(h, usage))
        return std::nullopt;
    const std::size_t tableBytes = TableBytes(h, usage);
    // Stricter than DecodeDib: here the rows start where the table ends, so even a table that is
    // skipped must fit.
    if (tableBytes > r.remaining())
        throw FormatError("bitmap colour table");
    const ByteReader palette = r.Sub(r.pos(), tableBytes);
    const std::size_t bitsAt = r.pos() + tableBytes;
    return DecodeRows(h, palette, r.Sub(bitsAt, r.size() - bitsAt));
}

}  // namespace metafile
