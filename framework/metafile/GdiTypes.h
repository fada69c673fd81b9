#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Plain values shared by the metafile readers and the renderer: logical
// coordinates, the drawing objects of a device context and decoded bitmaps.
// No Qt here, so the readers build and are fuzzed on their own.
namespace metafile {

// Broken metafile contents: a bad signature, a record that runs past the end,
// a count that does not fit its record, absurd dimensions.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits that keep any input bounded in time and memory.
inline constexpr int kMaxPictureSide = 4096;              // pixels per side of the picture
inline constexpr std::size_t kMaxFileBytes = 32u << 20;   // bytes of one metafile
inline constexpr std::size_t kMaxRecords = 500000;        // records played from one metafile
inline constexpr std::size_t kMaxObjects = 65536;         // slots of the object table
inline constexpr int kMaxBitmapSide = 32768;              // pixels per side of an embedded bitmap
inline constexpr std::size_t kMaxBitmapPixels = 16u << 20;
inline constexpr std::size_t kMaxTextChars = 8192;        // characters drawn from one text record

using ColorRef = std::uint32_t;  // 0x00BBGGRR

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// A device-independent bitmap decoded to 0xAARRGGBB pixels, top row first.
struct Bitmap {
    int width = 0;
    int height = 0;
    bool bottomUp = false;  // stored bottom row first: source rows count from the bottom
    std::vector<std::uint32_t> pixels;
};

// GDI pen styles and flags (the low nibble is the dash style).
enum : std::uint32_t {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
    PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x00000000, PS_ENDCAP_SQUARE = 0x00000100, PS_ENDCAP_FLAT = 0x00000200,
    PS_ENDCAP_MASK = 0x00000F00,
    PS_JOIN_ROUND = 0x00000000, PS_JOIN_BEVEL = 0x00001000, PS_JOIN_MITER = 0x00002000,
    PS_JOIN_MASK = 0x0000F000,
};

enum : std::uint32_t {
    BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6,
};

enum : std::uint32_t {
    HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5,
};

enum : std::uint32_t {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
    MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};

enum : std::uint32_t { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };
enum : std::uint32_t { FILL_ALTERNATE = 1, FILL_WINDING = 2 };
enum : std::uint32_t { STRETCH_HALFTONE = 4 };
enum : std::uint32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };

enum : std::uint32_t {
    TA_UPDATECP = 0x0001, TA_RIGHT = 0x0002, TA_CENTER = 0x0006, TA_HORZ_MASK = 0x0006,
    TA_BOTTOM = 0x0008, TA_BASELINE = 0x0018, TA_VERT_MASK = 0x0018,
};

enum : std::uint32_t { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_PDY = 0x2000 };

enum : std::uint32_t {
    ROP_SRCCOPY = 0x00CC0020, ROP_PATCOPY = 0x00F00021, ROP_BLACKNESS = 0x00000042,
    ROP_WHITENESS = 0x00FF0062, ROP_DSTINVERT = 0x00550009, ROP_NOP = 0x00AA0029,
};

enum : std::uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };

struct Pen {
    std::uint32_t style = PS_SOLID;
    std::int32_t width = 0;  // logical units; 0 draws one pixel wide
    ColorRef color = 0;
};

struct Brush {
    std::uint32_t style = BS_SOLID;
    ColorRef color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    std::shared_ptr<const Bitmap> pattern;  // BS_DIBPATTERN / BS_PATTERN
};

struct Font {
    std::int32_t height = 0;  // < 0: character height, > 0: cell height, 0: default
    std::int32_t width = 0;
    std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    std::int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::u16string faceName;
};

// A 2 x 3 affine matrix as EMF stores it: x' = m11*x + m21*y + dx, y' = m12*x + m22*y + dy.
struct Xform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct TextRun {
    Point reference;
    std::u16string text;
    std::uint32_t options = 0;      // ETO_*
    std::optional<Rect> rect;       // for ETO_OPAQUE / ETO_CLIPPED
    std::vector<std::int32_t> dx;   // advance of each character in logical units, or empty
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// A block transfer: a bitmap stretched onto a logical rectangle, or, without a
// bitmap, the rectangle painted by the raster operation alone (pattern blit).
struct Blit {
    Rect dest;                       // left, top, right, bottom in logical units
    std::int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;  // in bitmap pixels
    std::uint32_t rop = ROP_SRCCOPY;
    std::optional<Bitmap> bitmap;
    bool alphaBlend = false;         // per-pixel alpha (EMR_ALPHABLEND with AC_SRC_ALPHA)
    std::uint8_t constantAlpha = 255;
};

}  // namespace metafile
