/*
 * Plays an enhanced metafile by walking its records in file order and turning each supported one
 * into calls on a GdiSink. Play checks the header, then cuts out one record at a time and passes
 * it to the handler that kRecordHandlers lists for its type. Handlers read parameters strictly in
 * stored order from a reader confined to the record. Pens, brushes and fonts go into an
 * ObjectTable shared by the handlers for one playback, and reach the sink when a later record
 * selects them. ReadEmfInfo works only from the header and gives the picture's size and placement
 * without playing anything.
 */
#include "framework/metafile/AnsiText.h"
#include "framework/metafile/ByteReader.h"
#include "framework/metafile/DibDecoder.h"
#include "framework/metafile/MetafileReader.h"
#include "framework/metafile/ObjectTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace metafile {
namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// The bytes ReadHeader consumes, from the record type through the device size in millimetres.
constexpr std::size_t kHeaderBytes = 88;

// EMR_HEADER and EMR_EOF are dealt with by Play itself; the others are keys of kRecordHandlers.
// Adding a name here has no effect until it has a row there.
enum : std::uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
    EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
    EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_ABORTPATH = 68, EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114,
};

// Set in an object index to mean a built-in object instead of a slot of the ObjectTable.
constexpr std::uint32_t kStockFlag = 0x80000000;
constexpr std::uint8_t AC_SRC_ALPHA = 1;

// The header fields the rest of the code needs. `bytes` is the length the file claims for itself
// and `handles` sizes the ObjectTable.
struct Header {
    Rect frame;  // 0.01 mm
    std::uint32_t bytes = 0;
    std::uint16_t handles = 0;
    std::int32_t deviceX = 0, deviceY = 0, millimetresX = 0, millimetresY = 0;
};

Rect ReadRect(ByteReader& r)
{
    Rect rect;
    rect.left = r.I32();
    rect.top = r.I32();
    rect.right = r.I32();
    rect.bottom = r.I32();
    return rect;
}

Point ReadPoint(ByteReader& r)
{
    Point p;
    p.x = r.I32();
    p.y = r.I32();
    return p;
}

// Validates the fixed part of the header for both ReadEmfInfo and Play. The length test comes
// first in the condition, so the type is not read from a buffer that is too short.
Header ReadHeader(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    if (bytes.size() < kHeaderBytes || r.U32() != EMR_HEADER)
        throw FormatError("not an enhanced metafile");
    const std::uint32_t size = r.U32();
    Header h;
    r.Skip(16);  // bounds
    h.frame = ReadRect(r);
    if (r.U32() != kEmfSignature || size < kHeaderBytes || size > bytes.size())
        throw FormatError("not an enhanced metafile");
    r.U32();  // version
    h.bytes = r.U32();
    r.U32();  // records
    h.handles = r.U16();
    r.U16();  // reserved
    r.Skip(12);  // description and palette entries
    h.deviceX = r.I32();
    h.deviceY = r.I32();
    h.millimetresX = r.I32();
    h.millimetresY = r.I32();
    // Play cuts the buffer to this length, so it must lie within it. Bytes after the claimed end
    // are tolerated and ignored.
    if (h.bytes < kHeaderBytes || h.bytes > bytes.size())
        throw FormatError("file size");
    return h;
}

Xform ReadXform(ByteReader& r)
{
    Xform x;
    x.m11 = r.F32();
    x.m12 = r.F32();
    x.m21 = r.F32();
    x.m22 = r.F32();
    x.dx = r.F32();
    x.dy = r.F32();
    return x;
}

// True if every coefficient is a number of at most 1e9 in magnitude. This keeps NaN, infinities
// and huge factors out of the sink's coordinate arithmetic.
bool Finite(const Xform& x)
{
    for (double v : {x.m11, x.m12, x.m21, x.m22, x.dx, x.dy})
        if (!std::isfinite(v) || std::abs(v) > 1e9)
            return false;
    return true;
}

// Builds the object for a stock id whose flag bit has been removed. The fonts all become a default
// Font, so differences between them are lost; an id not listed gives an Other, not an error.
ObjectTable::Object StockObject(std::uint32_t id)
{
    auto brush = [](std::uint32_t style, ColorRef color) {
        Brush b;
        b.style = style;
        b.color = color;
        return ObjectTable::Object(b);
    };
    auto pen = [](std::uint32_t style, ColorRef color) {
        Pen p;
        p.style = style;
        p.color = color;
        return ObjectTable::Object(p);
    };
    switch (id) {
    case 0: case 18: return brush(BS_SOLID, 0xFFFFFF);
    case 1: return brush(BS_SOLID, 0xC0C0C0);
    case 2: return brush(BS_SOLID, 0x808080);
    case 3: return brush(BS_SOLID, 0x404040);
    case 4: return brush(BS_SOLID, 0x000000);
    case 5: return brush(BS_NULL, 0);
    case 6: return pen(PS_SOLID, 0xFFFFFF);
    case 7: case 19: return pen(PS_SOLID, 0x000000);
    case 8: return pen(PS_NULL, 0);
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: return Font{};
    default: return ObjectTable::Other{};
    }
}

// Holds only views: the bytes and the sink must outlive the player. The ObjectTable is local to
// Play, so no objects carry over from one playback to the next.
class EmfPlayer final {
public:
    EmfPlayer(std::span<const std::uint8_t> bytes, GdiSink& sink) : bytes_(bytes), sink_(sink) {}

    void Play()
    {
        const Header header = ReadHeader(bytes_);
        ObjectTable objects(header.handles);
        const ByteReader file(bytes_.first(header.bytes));
        std::size_t at = 0;
        std::size_t records = 0;
        // The walk ends at EMR_EOF or when the records exactly fill the claimed length, so a file
        // without an end record still plays.
        while (at < file.size()) {
            if (++records > kMaxRecords)
                throw FormatError("too many records");
            // Compared by subtraction, since `at` never passes the end; adding a size from the
            // file to `at` could wrap where std::size_t has 32 bits.
            if (file.size() - at < 8)
                throw FormatError("record size");
            ByteReader head = file.Sub(at, 8);
            const std::uint32_t type = head.U32();
            const std::uint32_t size = head.U32();
            // The lower bound also guarantees progress: a size of 0 would leave `at` in place and
            // repeat the same record until the record limit.
            if (size < 8 || size > file.size() - at)
                throw FormatError("record size");
            if (type == EMR_EOF)
                return;
            // The first record must be the header and no later one may be.
            if ((at == 0) != (type == EMR_HEADER))
                throw FormatError("header record");
            // The reader covers the whole record, type and size included, because bitmap and text
            // offsets count from the record's start. The seek then puts the handler at its first
            // parameter.
            ByteReader record = file.Sub(at, size);
            record.Seek(8);
            Record(type, record, objects);
            at += size;
        }
    }

private:
    // `pointBytes` must equal what `readOne` consumes, 4 or 8 here. Dividing the remaining bytes
    // avoids an overflowing product, and the test precedes the allocation so that a false count
    // cannot claim memory the record does not back.
    template <typename ReadOne>
    std::vector<Point> ReadPoints(ByteReader& r, std::size_t count, std::size_t pointBytes, ReadOne readOne)
    {
        if (count > r.remaining() / pointBytes)
            throw FormatError("point count");
        std::vector<Point> points(count);
        for (auto& p : points)
            p = readOne(r);
        return points;
    }

    static Point ReadPoint16(ByteReader& r)
    {
        Point p;
        p.x = r.I16();
        p.y = r.I16();
        return p;
    }

    // Reads the bounds, the count and the points; `small` selects 16-bit coordinates, which are
    // widened to the same Point.
    std::vector<Point> Points(ByteReader& r, bool small)
    {
        r.Skip(16);  // bounds
        const std::uint32_t count = r.U32();
        return small ? ReadPoints(r, count, 4, ReadPoint16) : ReadPoints(r, count, 8, ReadPoint);
    }

    // The record holds the number of polygons, the total of points, one count per polygon, and
    // then all points in one run. Both the sink call and the coordinate size are fixed at compile
    // time, so four record types share this body.
    template <void (GdiSink::*Draw)(std::span<const Point>, std::span<const std::uint32_t>), bool Small>
    void PolyPoly(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        r.Skip(16);  // bounds
        const std::uint32_t polys = r.U32();
        const std::uint32_t total = r.U32();
        if (polys > r.remaining() / 4)
            throw FormatError("polygon count");
        std::vector<std::uint32_t> counts(polys);
        // Summed in 64 bits so that large counts cannot wrap around to match `total`. Counts of 3
        // and 4 need a total of 7; the sink can then split the points by the counts without
        // running past them.
        std::uint64_t sum = 0;
        for (auto& c : counts)
            sum += c = r.U32();
        if (sum != total)
            throw FormatError("point count");
        const auto points = Small ? ReadPoints(r, total, 4, ReadPoint16) : ReadPoints(r, total, 8, ReadPoint);
        (sink_.*Draw)(points, counts);
    }

    // A bitmap given by offsets from the start of its record.
    static std::optional<Bitmap> RecordBitmap(const ByteReader& record, std::uint32_t offBmi,
        std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage)
    {
        return DecodeDib(record.Sub(offBmi, cbBmi), record.Sub(offBits, cbBits), usage);
    }

    template <bool Wide>
    void Text(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        // A second name for the same reader: Sub takes offsets from the record's start, wherever
        // the cursor stands.
        const ByteReader& record = r;
        r.Skip(16);  // bounds
        r.U32();     // graphics mode
        r.F32();     // x scale
        r.F32();     // y scale
        TextRun run;
        run.reference = ReadPoint(r);
        const std::uint32_t chars = r.U32();
        const std::uint32_t offString = r.U32();
        run.options = r.U32();
        const Rect rect = ReadRect(r);
        // The rectangle is stored in any case and has to be read to reach the field after it, but
        // it is passed on only if an option uses it.
        if (run.options & (ETO_OPAQUE | ETO_CLIPPED))
            run.rect = rect;
        const std::uint32_t offDx = r.U32();
        const std::size_t charBytes = Wide ? 2 : 1;
        // Bounds `chars` before it is multiplied. The whole string must lie in the record, even
        // though only the first kMaxTextChars characters are kept.
        if (chars > record.size() / charBytes)
            throw FormatError("text length");
        ByteReader text = record.Sub(offString, chars * charBytes);
        const std::size_t kept = std::min<std::size_t>(chars, kMaxTextChars);
        if (Wide) {
            run.text.resize(kept);
            for (auto& c : run.text)
                c = static_cast<char16_t>(text.U16());
        } else {
            run.text = DecodeAnsi(text.Bytes(kept));
        }
        // Advances are optional; a table that does not fit is left out.
        const std::size_t perChar = (run.options & ETO_PDY) ? 8 : 4;
        // Divides to avoid overflow: in a 200-byte record with offDx 160, 40 bytes remain, enough
        // for 10 advances of 4 bytes or 5 pairs of 8.
        if (offDx != 0 && offDx <= record.size() && chars <= (record.size() - offDx) / perChar) {
            ByteReader dx = record.Sub(offDx, chars * perChar);
            // Cut to the same `kept` as the text. With ETO_PDY each advance is an x, y pair, of
            // which y is read and dropped.
            run.dx.resize(kept);
            for (auto& d : run.dx) {
                d = dx.I32();
                if (perChar == 8)
                    dx.I32();
            }
        }
        sink_.Text(run);
    }

    // Records that hand one value of a kind to the sink.
    template <void (GdiSink::*Draw)(std::span<const Point>), bool Small>
    void PointList(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Draw)(Points(r, Small));
    }
    // The sink method is a template argument, so each use is a separate function with the Handler
    // signature and can stand in the table directly. Extents also come through here, as a Point
    // holding width and height.
    template <void (GdiSink::*Set)(Point)>
    void WithPoint(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(ReadPoint(r));
    }
    template <void (GdiSink::*Set)(const Rect&)>
    void WithRect(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(ReadRect(r));
    }
    // The value goes to the sink unchecked; an unknown mode is for the sink to handle.
    template <void (GdiSink::*Set)(std::uint32_t)>
    void WithValue(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(r.U32());
    }
    // Clears the top byte, which is not part of the red, green and blue value, so that equal
    // colours compare equal.
    template <void (GdiSink::*Set)(ColorRef)>
    void WithColor(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(r.U32() & 0x00FFFFFF);
    }
    template <void (GdiSink::*Do)()>
    void WithNothing(std::uint32_t, ByteReader&, ObjectTable&)
    {
        (sink_.*Do)();
    }

    void ScaleExt(std::uint32_t type, ByteReader& r, ObjectTable&)
    {
        // Declarators in one declaration are initialised left to right, so the reads follow the
        // record. Placed directly in the argument list below, their order would be unspecified.
        const std::int32_t xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
        if (type == EMR_SCALEWINDOWEXTEX)
            sink_.ScaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            sink_.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
    }

    // The level is signed: a negative one counts back from the current state, -1 being the latest
    // save.
    void RestoreDC(std::uint32_t, ByteReader& r, ObjectTable&) { sink_.RestoreDC(r.I32()); }

    void SetWorldTransform(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        const Xform x = ReadXform(r);
        // An unusable matrix drops the record, and the sink keeps the transform it had.
        if (Finite(x))
            sink_.SetWorldTransform(x);
    }

    void ModifyWorldTransform(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        const Xform x = ReadXform(r);
        const std::uint32_t mode = r.U32();
        if (Finite(x))
            sink_.ModifyWorldTransform(x, mode);
    }

    void SelectClipRegion(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        const std::uint32_t dataBytes = r.U32();
        const std::uint32_t mode = r.U32();
        std::vector<Rect> rects;
        // 32 bytes is the region header: 8 skipped, 4 for the count, 20 skipped. With less data
        // the list stays empty, and the sink is still called because the mode alone can carry
        // meaning, such as a reset of the clipping.
        if (dataBytes >= 32) {
            ByteReader data = r.Sub(r.pos(), dataBytes);
            data.Skip(8);  // header size, type
            const std::uint32_t count = data.U32();
            data.Skip(20);  // region size, bounds
            // Each rectangle takes 16 bytes; the count is tested before the resize for the same
            // reason as in ReadPoints.
            if (count > data.remaining() / 16)
                throw FormatError("region rectangles");
            rects.resize(count);
            for (auto& rect : rects)
                rect = ReadRect(data);
        }
        sink_.SelectClipRegion(mode, rects);
    }

    void SelectObject(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        // Index 0x80000005 becomes stock id 5, the null brush. Stock objects are built on each
        // selection and never occupy a slot in the table.
        if (index & kStockFlag)
            ObjectTable::SelectObject(StockObject(index & ~kStockFlag), sink_);
        else
            objects.Select(index, sink_);
    }

    void DeleteObject(std::uint32_t, ByteReader& r, ObjectTable& objects) { objects.Delete(r.U32()); }

    // The width is stored as a point, of which only x counts. Creating a pen does not select it.
    void CreatePen(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        Pen pen;
        pen.style = r.U32();
        pen.width = r.I32();
        r.I32();  // unused y of the width
        pen.color = r.U32() & 0x00FFFFFF;
        objects.Put(index, pen);
    }

    void ExtCreatePen(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        r.Skip(16);  // bitmap of a pattern pen: drawn in the pen's colour instead
        Pen pen;
        pen.style = r.U32();
        const std::uint32_t width = r.U32();
        const std::uint32_t brushStyle = r.U32();
        pen.color = r.U32() & 0x00FFFFFF;
        constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
        // Only a geometric pen keeps its width; a cosmetic one gets 0. The stored width is
        // unsigned, so it is capped at INT32_MAX to keep the cast from turning it negative.
        pen.width = (pen.style & PS_GEOMETRIC) ? static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)) : 0;
        // A pen with a null brush draws nothing, so its line style is replaced by PS_NULL while
        // the remaining style bits stay.
        if (brushStyle == BS_NULL)
            pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
        objects.Put(index, pen);
    }

    void CreateBrushIndirect(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        Brush brush;
        brush.style = r.U32();
        brush.color = r.U32() & 0x00FFFFFF;
        brush.hatch = r.U32();
        objects.Put(index, brush);
    }

    // A monochrome or a DIB pattern brush.
    void CreatePatternBrush(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        const std::uint32_t usage = r.U32();
        const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
        Brush brush;
        brush.style = BS_DIBPATTERN;
        // The bitmap is held by shared pointer, so copies of the brush share one set of pixels. A
        // kind that DecodeDib does not draw falls back to solid mid-grey, so the index is still
        // filled for later selections; malformed data throws instead.
        if (auto bitmap = RecordBitmap(r, offBmi, cbBmi, offBits, cbBits, usage))
            brush.pattern = std::make_shared<const Bitmap>(std::move(*bitmap));
        else
            brush.style = BS_SOLID, brush.color = 0x808080;
        objects.Put(index, brush);
    }

    void ExtCreateFontIndirectW(std::uint32_t, ByteReader& r, ObjectTable& objects)
    {
        const std::uint32_t index = r.U32();
        Font font;
        font.height = r.I32();
        font.width = r.I32();
        font.escapement = r.I32();
        r.I32();  // orientation
        font.weight = r.I32();
        font.italic = r.U8() != 0;
        font.underline = r.U8() != 0;
        font.strikeOut = r.U8() != 0;
        // Five one-byte font attributes that are not used; the face name follows them.
        r.Skip(5);
        // The name is at most 32 UTF-16 units and ends at a zero, at the limit or at the end of
        // the record, so a truncated or unterminated name is accepted.
        for (int i = 0; i < 32 && r.remaining() >= 2; ++i) {
            const char16_t c = static_cast<char16_t>(r.U16());
            if (c == 0)
                break;
            font.faceName.push_back(c);
        }
        objects.Put(index, font);
    }

    // Palettes are not applied, but the index is filled with a placeholder so that later records
    // can refer to it.
    void CreatePalette(std::uint32_t, ByteReader& r, ObjectTable& objects) { objects.Put(r.U32(), ObjectTable::Other{}); }

    void SetPixelV(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        // Read into a local first: as arguments of one call, the point and the colour could be
        // read in either order. RoundRect does the same with its rectangle.
        const Point p = ReadPoint(r);
        sink_.SetPixel(p, r.U32() & 0x00FFFFFF);
    }

    void RoundRect(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        const Rect rect = ReadRect(r);
        sink_.RoundRect(rect, ReadPoint(r));
    }

    // An arc, an arc that moves the position, a chord or a pie.
    void Arc(std::uint32_t type, ByteReader& r, ObjectTable&)
    {
        const Rect box = ReadRect(r);
        const Point start = ReadPoint(r);
        const Point end = ReadPoint(r);
        // Pie is what remains, as the table sends only these four types here. A new type routed to
        // this handler needs its own case.
        const ArcKind kind = type == EMR_ARC ? ArcKind::Arc
            : type == EMR_ARCTO              ? ArcKind::ArcTo
            : type == EMR_CHORD              ? ArcKind::Chord
                                             : ArcKind::Pie;
        sink_.Arc(kind, box, start, end);
    }

    void StretchDiBits(std::uint32_t, ByteReader& r, ObjectTable&)
    {
        r.Skip(16);  // bounds
        Blit blit;
        // The destination position comes early in the record but its size only after the raster
        // operation, so `dest` is built once both are known.
        const std::int32_t x = r.I32(), y = r.I32();
        blit.srcX = r.I32();
        blit.srcY = r.I32();
        blit.srcWidth = r.I32();
        blit.srcHeight = r.I32();
        const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
        const std::uint32_t usage = r.U32();
        blit.rop = r.U32();
        const std::int32_t w = r.I32(), h = r.I32();
        // Added in 64 bits because x + w can exceed the 32-bit range, which is undefined for
        // signed integers. Negative sizes are kept: x = 100 with w = -40 gives left 100 and right
        // 60.
        blit.dest = {x, y, static_cast<std::int32_t>(std::int64_t{x} + w), static_cast<std::int32_t>(std::int64_t{y} + h)};
        // Without a bitmap the sink still gets the blit, as some raster operations use only the
        // brush or the destination. A bitmap that is present but of an undrawable kind drops the
        // record.
        if (cbBmi != 0) {
            auto bitmap = RecordBitmap(r, offBmi, cbBmi, offBits, cbBits, usage);
            if (!bitmap)
                return;
            blit.bitmap = std::move(*bitmap);
        }
        sink_.DrawBlit(blit);
    }

    // BITBLT, STRETCHBLT and ALPHABLEND share their layout up to the source
    // size, which BITBLT leaves out.
    void BitBlt(std::uint32_t type, ByteReader& r, ObjectTable&)
    {
        r.Skip(16);  // bounds
        Blit blit;
        const std::int32_t x = r.I32(), y = r.I32(), w = r.I32(), h = r.I32();
        blit.dest = {x, y, static_cast<std::int32_t>(std::int64_t{x} + w), static_cast<std::int32_t>(std::int64_t{y} + h)};
        const std::uint32_t rop = r.U32();
        blit.srcX = r.I32();
        blit.srcY = r.I32();
        r.Skip(24 + 4);  // source transform, background colour
        const std::uint32_t usage = r.U32();
        const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
        // The default for BITBLT, which copies without scaling; the other two types overwrite it
        // with the size that follows.
        blit.srcWidth = w;
        blit.srcHeight = h;
        if (type != EMR_BITBLT) {
            blit.srcWidth = r.I32();
            blit.srcHeight = r.I32();
        }
        // For this type the raster operation field holds blend settings: constant alpha in bits 16
        // to 23 and the alpha flag in the top byte. 0x01800000 gives a constant alpha of 128 with
        // per-pixel alpha on.
        if (type == EMR_ALPHABLEND) {
            blit.rop = ROP_SRCCOPY;
            blit.constantAlpha = static_cast<std::uint8_t>(rop >> 16);
            blit.alphaBlend = ((rop >> 24) & AC_SRC_ALPHA) != 0;
        } else {
            blit.rop = rop;
        }
        if (cbBmi != 0) {
            auto bitmap = RecordBitmap(r, offBmi, cbBmi, offBits, cbBits, usage);
            if (!bitmap)
                return;
            blit.bitmap = std::move(*bitmap);
        } else if (type == EMR_ALPHABLEND) {
            // Blending needs a source, so unlike the raster operations it does nothing without a
            // bitmap.
            return;
        }
        sink_.DrawBlit(blit);
    }

    // How each record type is played: its handler reads the parameters and
    // tells the sink.
    using Handler = void (EmfPlayer::*)(std::uint32_t type, ByteReader& r, ObjectTable& objects);
    // One row of the dispatch table. Every handler has the same signature, including those that
    // ignore the type or the objects, so that one pointer type fits all.
    struct RecordHandler {
        std::uint32_t type;
        Handler play;
    };
    static const RecordHandler kRecordHandlers[];

    void Record(std::uint32_t type, ByteReader& r, ObjectTable& objects);

    // Not owned. This is the full buffer; Play narrows it to the length given in the header.
    std::span<const std::uint8_t> bytes_;
    GdiSink& sink_;
};

// The records the player draws or keeps state from; any other (the header,
// an unknown record, one without effect on the picture) is skipped by its size.
const EmfPlayer::RecordHandler EmfPlayer::kRecordHandlers[] = {
    {EMR_POLYBEZIER, &EmfPlayer::PointList<&GdiSink::PolyBezier, false>},
    {EMR_POLYGON, &EmfPlayer::PointList<&GdiSink::Polygon, false>},
    {EMR_POLYLINE, &EmfPlayer::PointList<&GdiSink::Polyline, false>},
    {EMR_POLYBEZIERTO, &EmfPlayer::PointList<&GdiSink::PolyBezierTo, false>},
    {EMR_POLYLINETO, &EmfPlayer::PointList<&GdiSink::PolylineTo, false>},
    {EMR_POLYBEZIER16, &EmfPlayer::PointList<&GdiSink::PolyBezier, true>},
    {EMR_POLYGON16, &EmfPlayer::PointList<&GdiSink::Polygon, true>},
    {EMR_POLYLINE16, &EmfPlayer::PointList<&GdiSink::Polyline, true>},
    {EMR_POLYBEZIERTO16, &EmfPlayer::PointList<&GdiSink::PolyBezierTo, true>},
    {EMR_POLYLINETO16, &EmfPlayer::PointList<&GdiSink::PolylineTo, true>},
    {EMR_POLYPOLYLINE, &EmfPlayer::PolyPoly<&GdiSink::PolyPolyline, false>},
    {EMR_POLYPOLYGON, &EmfPlayer::PolyPoly<&GdiSink::PolyPolygon, false>},
    {EMR_POLYPOLYLINE16, &EmfPlayer::PolyPoly<&GdiSink::PolyPolyline, true>},
    {EMR_POLYPOLYGON16, &EmfPlayer::PolyPoly<&GdiSink::PolyPolygon, true>},

    {EMR_SETWINDOWEXTEX, &EmfPlayer::WithPoint<&GdiSink::SetWindowExt>},
    {EMR_SETWINDOWORGEX, &EmfPlayer::WithPoint<&GdiSink::SetWindowOrg>},
    {EMR_SETVIEWPORTEXTEX, &EmfPlayer::WithPoint<&GdiSink::SetViewportExt>},
    {EMR_SETVIEWPORTORGEX, &EmfPlayer::WithPoint<&GdiSink::SetViewportOrg>},
    {EMR_SCALEVIEWPORTEXTEX, &EmfPlayer::ScaleExt},
    {EMR_SCALEWINDOWEXTEX, &EmfPlayer::ScaleExt},
    {EMR_SETMAPMODE, &EmfPlayer::WithValue<&GdiSink::SetMapMode>},
    {EMR_SETBKMODE, &EmfPlayer::WithValue<&GdiSink::SetBkMode>},
    {EMR_SETPOLYFILLMODE, &EmfPlayer::WithValue<&GdiSink::SetPolyFillMode>},
    {EMR_SETSTRETCHBLTMODE, &EmfPlayer::WithValue<&GdiSink::SetStretchBltMode>},
    {EMR_SETTEXTALIGN, &EmfPlayer::WithValue<&GdiSink::SetTextAlign>},
    {EMR_SETTEXTCOLOR, &EmfPlayer::WithColor<&GdiSink::SetTextColor>},
    {EMR_SETBKCOLOR, &EmfPlayer::WithColor<&GdiSink::SetBkColor>},
    {EMR_SETARCDIRECTION, &EmfPlayer::WithValue<&GdiSink::SetArcDirection>},
    {EMR_SAVEDC, &EmfPlayer::WithNothing<&GdiSink::SaveDC>},
    {EMR_RESTOREDC, &EmfPlayer::RestoreDC},
    {EMR_SETWORLDTRANSFORM, &EmfPlayer::SetWorldTransform},
    {EMR_MODIFYWORLDTRANSFORM, &EmfPlayer::ModifyWorldTransform},
    {EMR_EXCLUDECLIPRECT, &EmfPlayer::WithRect<&GdiSink::ExcludeClipRect>},
    {EMR_INTERSECTCLIPRECT, &EmfPlayer::WithRect<&GdiSink::IntersectClipRect>},
    {EMR_EXTSELECTCLIPRGN, &EmfPlayer::SelectClipRegion},

    {EMR_SELECTOBJECT, &EmfPlayer::SelectObject},
    {EMR_DELETEOBJECT, &EmfPlayer::DeleteObject},
    {EMR_CREATEPEN, &EmfPlayer::CreatePen},
    {EMR_EXTCREATEPEN, &EmfPlayer::ExtCreatePen},
    {EMR_CREATEBRUSHINDIRECT, &EmfPlayer::CreateBrushIndirect},
    {EMR_CREATEMONOBRUSH, &EmfPlayer::CreatePatternBrush},
    {EMR_CREATEDIBPATTERNBRUSHPT, &EmfPlayer::CreatePatternBrush},
    {EMR_EXTCREATEFONTINDIRECTW, &EmfPlayer::ExtCreateFontIndirectW},
    {EMR_CREATEPALETTE, &EmfPlayer::CreatePalette},

    {EMR_MOVETOEX, &EmfPlayer::WithPoint<&GdiSink::MoveTo>},
    {EMR_LINETO, &EmfPlayer::WithPoint<&GdiSink::LineTo>},
    {EMR_SETPIXELV, &EmfPlayer::SetPixelV},
    {EMR_RECTANGLE, &EmfPlayer::WithRect<&GdiSink::Rectangle>},
    {EMR_ELLIPSE, &EmfPlayer::WithRect<&GdiSink::Ellipse>},
    {EMR_ROUNDRECT, &EmfPlayer::RoundRect},
    {EMR_ARC, &EmfPlayer::Arc},
    {EMR_ARCTO, &EmfPlayer::Arc},
    {EMR_CHORD, &EmfPlayer::Arc},
    {EMR_PIE, &EmfPlayer::Arc},
    {EMR_EXTTEXTOUTW, &EmfPlayer::Text<true>},
    {EMR_EXTTEXTOUTA, &EmfPlayer::Text<false>},

    {EMR_BEGINPATH, &EmfPlayer::WithNothing<&GdiSink::BeginPath>},
    {EMR_ENDPATH, &EmfPlayer::WithNothing<&GdiSink::EndPath>},
    {EMR_ABORTPATH, &EmfPlayer::WithNothing<&GdiSink::AbortPath>},
    {EMR_CLOSEFIGURE, &EmfPlayer::WithNothing<&GdiSink::CloseFigure>},
    {EMR_FILLPATH, &EmfPlayer::WithNothing<&GdiSink::FillPath>},
    {EMR_STROKEPATH, &EmfPlayer::WithNothing<&GdiSink::StrokePath>},
    {EMR_STROKEANDFILLPATH, &EmfPlayer::WithNothing<&GdiSink::StrokeAndFillPath>},

    {EMR_STRETCHDIBITS, &EmfPlayer::StretchDiBits},
    {EMR_BITBLT, &EmfPlayer::BitBlt},
    {EMR_STRETCHBLT, &EmfPlayer::BitBlt},
    {EMR_ALPHABLEND, &EmfPlayer::BitBlt},
};

// A linear search that takes the first match, so a second row for the same type would never run. A
// type without a row does nothing, and Play moves on by the record's size.
void EmfPlayer::Record(std::uint32_t type, ByteReader& r, ObjectTable& objects)
{
    const auto handler = std::find_if(std::begin(kRecordHandlers), std::end(kRecordHandlers),
                                      [type](const RecordHandler& h) { return h.type == type; });
    if (handler != std::end(kRecordHandlers))
        (this->*handler->play)(type, r, objects);
}

// Rounds a size to whole pixels and drops its sign, so a mirrored frame is accepted. One that
// rounds to 0 throws, and the negated test would reject NaN as well.
int PictureSide(double px)
{
    px = std::round(std::abs(px));
    if (!(px >= 1 && px <= kMaxPictureSide))
        throw FormatError("picture size");
    return static_cast<int>(px);
}

}  // namespace

PictureInfo ReadEmfInfo(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError("file too large");
    const Header h = ReadHeader(bytes);
    PictureInfo info;
    // Converted to double before subtracting, since the difference of two 32-bit edges may not fit
    // in 32 bits.
    const double frameW = static_cast<double>(h.frame.right) - h.frame.left;
    const double frameH = static_cast<double>(h.frame.bottom) - h.frame.top;
    // The frame is in 0.01 mm, 2540 to the inch, and the size is given at 96 pixels per inch: a
    // frame 5080 wide becomes 192 pixels.
    info.width = PictureSide(frameW * 96.0 / 2540.0);
    info.height = PictureSide(frameH * 96.0 / 2540.0);
    // The reference device's resolution; a header without one is taken as 96 dpi.
    if (h.deviceX > 0 && h.deviceY > 0 && h.millimetresX > 0 && h.millimetresY > 0) {
        // Pixels per millimetre per axis, which may differ. All four values must be positive,
        // which also rules out division by zero.
        info.devicePixelsPerMmX = static_cast<double>(h.deviceX) / h.millimetresX;
        info.devicePixelsPerMmY = static_cast<double>(h.deviceY) / h.millimetresY;
    }
    // The frame in device pixels: at 1000 pixels over 250 mm, or 4 per mm, a left edge of 500 is 5
    // mm and gives 20. The extents keep the sign of the frame, unlike width and height.
    info.left = h.frame.left / 100.0 * info.devicePixelsPerMmX;
    info.top = h.frame.top / 100.0 * info.devicePixelsPerMmY;
    info.extentX = frameW / 100.0 * info.devicePixelsPerMmX;
    info.extentY = frameH / 100.0 * info.devicePixelsPerMmY;
    return info;
}

// Checks the file size itself, so it can be called without ReadEmfInfo, but it does not check the
// picture size. FormatError may come midway, after earlier records have already reached the sink.
void PlayEmf(std::span<const std::uint8_t> bytes, GdiSink& sink)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError("file too large");
    EmfPlayer(bytes, sink).Play();
}

}  // namespace metafile
