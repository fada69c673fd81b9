/*
 * Decodes a Windows metafile (WMF) held in a byte span and replays its records as calls on a
 * GdiSink. ReadWmfInfo works out the picture's origin, extent and pixel size; PlayWmf does the
 * playing. WmfPlayer walks the records, looks each function code up in a handler table, and the
 * handler reads the parameters from a reader confined to that record. Objects the records create
 * live in an ObjectTable that lasts for one playback. Malformed input raises FormatError part-way,
 * so a sink may already have received the calls for earlier records.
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

// A file whose first 32-bit value is this one has a placeable header in front of the standard
// header.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
// Nine 16-bit words, the same size that ReadHeader demands of the headerWords field.
constexpr std::size_t kHeaderBytes = 18;

// The underlying type matches the 16-bit function field of a record. In the bitmap records the
// high byte also counts parameter words, which BitmapRecord relies on. Codes without an entry in
// kRecordHandlers, such as META_ESCAPE, have no effect when played.
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037, META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108, META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E, META_RESIZEPALETTE = 0x0139, META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149, META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228, META_SETMAPPERFLAGS = 0x0231, META_SELECTPALETTE = 0x0234,
    META_CREATEPALETTE = 0x00F7, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548, META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A,
    META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
};

// box and unitsPerInch are filled in only when placeable is true. recordsAt is an offset from the
// start of the file, not from the end of the placeable header.
struct Header {
    bool placeable = false;
    Rect box;
    std::uint16_t unitsPerInch = 0;
    std::uint16_t objects = 0;
    std::size_t recordsAt = 0;
};

// Accepts both forms of file and leaves recordsAt at the first record: 18 for a plain file, 22 +
// 18 = 40 for a placeable one.
Header ReadHeader(ByteReader& r)
{
    Header h;
    // The size test comes first so that the key is read only when four bytes exist.
    if (r.size() >= 4 && r.U32() == kPlaceableKey) {
        h.placeable = true;
        r.U16();  // handle
        h.box.left = r.I16();
        h.box.top = r.I16();
        h.box.right = r.I16();
        h.box.bottom = r.I16();
        h.unitsPerInch = r.U16();
        r.U32();  // reserved
        r.U16();  // checksum: writers often get it wrong, so it is not checked
    } else {
        // The four bytes just tested belong to the standard header here, so reading starts over.
        r.Seek(0);
    }
    // The standard header begins at 0 or right after the placeable one, so its offset is taken
    // before any of its fields is read.
    const std::size_t headerAt = r.pos();
    const std::uint16_t type = r.U16();
    const std::uint16_t headerWords = r.U16();
    if ((type != 1 && type != 2) || headerWords != 9)
        throw FormatError("not a Windows metafile");
    r.U16();  // version
    r.U32();  // size in words: not trusted, the records are walked instead
    // Play builds its object table from this count.
    h.objects = r.U16();
    r.U32();  // largest record
    r.U16();  // members
    h.recordsAt = headerAt + kHeaderBytes;
    return h;
}

// Reads a point stored as y then x, as most WMF records store them.
Point ReadYX(ByteReader& r)
{
    Point p;
    p.y = r.I16();
    p.x = r.I16();
    return p;
}

// Point lists store x first, unlike the single points that ReadYX handles. Swapping the two
// readers would mirror shapes across the diagonal without any error.
Point ReadXY(ByteReader& r)
{
    Point p;
    p.x = r.I16();
    p.y = r.I16();
    return p;
}

// Rectangles are stored bottom, right, top, left.
Rect ReadBRTL(ByteReader& r)
{
    Rect rect;
    rect.bottom = r.I16();
    rect.right = r.I16();
    rect.top = r.I16();
    rect.left = r.I16();
    return rect;
}

// Reads count points of four bytes each.
std::vector<Point> ReadPoints(ByteReader& r, std::size_t count)
{
    // Checked before the vector is allocated, so a false count cannot request memory the record
    // does not back. Dividing the remaining bytes, rather than multiplying count, avoids overflow:
    // 10 bytes left allow at most 2 points.
    if (count > r.remaining() / 4)
        throw FormatError("point count");
    std::vector<Point> points(count);
    for (auto& p : points)
        p = ReadXY(r);
    return points;
}

// The fields must be read in this order: a 16-bit style, a 32-bit colour whose top byte is
// dropped, then a 16-bit hatch.
Brush ReadLogBrush(ByteReader& r)
{
    Brush b;
    b.style = r.U16();
    b.color = r.U32() & 0x00FFFFFF;
    b.hatch = r.U16();
    return b;
}

// The face name comes last and has no stored length, so it is read until a zero byte, 32 bytes or
// the end of the record, whichever comes first.
Font ReadLogFont(ByteReader& r)
{
    Font f;
    f.height = r.I16();
    f.width = r.I16();
    f.escapement = r.I16();
    r.I16();  // orientation
    f.weight = r.I16();
    f.italic = r.U8() != 0;
    f.underline = r.U8() != 0;
    f.strikeOut = r.U8() != 0;
    r.Skip(5);  // charset, precisions, quality, pitch and family
    std::vector<std::uint8_t> name;
    // Testing remaining() lets a record end right after its name without a terminating zero.
    while (r.remaining() > 0 && name.size() < 32) {
        const std::uint8_t c = r.U8();
        if (c == 0)
            break;
        name.push_back(c);
    }
    f.faceName = DecodeAnsi(name);
    return f;
}

// Consumes the full length but decodes at most kMaxTextChars bytes. The reader therefore ends up
// behind the whole string, and the fields after it are still read from the right place.
std::u16string ReadText(ByteReader& r, std::size_t length)
{
    const auto bytes = r.Bytes(length);
    return DecodeAnsi(bytes.first(std::min(length, kMaxTextChars)));
}

// Holds only a view of the bytes and a reference to the sink, so both must outlive the player.
class WmfPlayer final {
public:
    WmfPlayer(std::span<const std::uint8_t> bytes, GdiSink& sink) : bytes_(bytes), sink_(sink) {}

    // Walks the records from recordsAt until META_EOF or the end of the bytes. A file without an
    // end record is accepted, and bytes after an end record are ignored.
    void Play()
    {
        ByteReader file(bytes_);
        const Header header = ReadHeader(file);
        ObjectTable objects(header.objects);
        std::size_t at = header.recordsAt;
        std::size_t records = 0;
        while (at < bytes_.size()) {
            // Bounds the walk by number of records as well as by file size, since even a minimal
            // record takes only six bytes.
            if (++records > kMaxRecords)
                throw FormatError("too many records");
            // A record starts with a 32-bit size in words and a 16-bit function. The length is cut
            // to what is left, so the view stays inside the file when fewer than six bytes remain.
            ByteReader head = ByteReader(bytes_).Sub(at, std::min<std::size_t>(6, bytes_.size() - at));
            // Held in 64 bits so that words * 2 cannot wrap for any 32-bit size.
            const std::uint64_t words = head.U32();
            const std::uint16_t function = head.U16();
            // The size includes the three header words, so anything below 3 is invalid; it would
            // make the parameter length below wrap, and 0 would keep the loop in place. The loop
            // condition keeps at below the file size, so the subtraction cannot wrap.
            if (words < 3 || words * 2 > bytes_.size() - at)
                throw FormatError("record size");
            // The handler sees only its own parameters. A record of 5 words spans 10 bytes, which
            // leaves 4 bytes of parameters starting at at + 6.
            ByteReader params = ByteReader(bytes_).Sub(at + 6, static_cast<std::size_t>(words * 2 - 6));
            if (function == META_EOF)
                return;
            Record(function, params, objects);
            // Advances by the stated size, not by what the handler read, so a handler may leave
            // parameters unread without disturbing the next record.
            at += static_cast<std::size_t>(words * 2);
        }
    }

private:
    // Records that hand one value of a kind to the sink.
    template <void (GdiSink::*Set)(Point)>
    void WithPoint(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(ReadYX(r));
    }
    // The whole rectangle is read in bottom, right, top, left order by ReadBRTL before the sink is
    // called.
    template <void (GdiSink::*Set)(const Rect&)>
    void WithRect(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(ReadBRTL(r));
    }
    // Takes the first 16-bit word, widened without sign; further words in the record are ignored.
    template <void (GdiSink::*Set)(std::uint32_t)>
    void WithValue(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(r.U16());
    }
    // The top byte of the stored 32-bit value is not part of the colour and is masked off.
    template <void (GdiSink::*Set)(ColorRef)>
    void WithColor(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Set)(r.U32() & 0x00FFFFFF);
    }
    // The count is read before ReadPoints starts, so its check against the remaining bytes covers
    // the points alone.
    template <void (GdiSink::*Draw)(std::span<const Point>)>
    void PointList(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        (sink_.*Draw)(ReadPoints(r, r.U16()));
    }

    void SaveDC(std::uint16_t, ByteReader&, ObjectTable&) { sink_.SaveDC(); }
    // Read as signed because GDI lets a negative value count back from the latest save, with -1
    // meaning the most recent one.
    void RestoreDC(std::uint16_t, ByteReader& r, ObjectTable&) { sink_.RestoreDC(r.I16()); }

    // Serves both scale records, which share one layout and differ only in the sink call.
    void ScaleExt(std::uint16_t function, ByteReader& r, ObjectTable&)
    {
        // The record stores the values in the reverse of the sink's parameter order. Declarators
        // in one declaration are evaluated left to right, so the order of the names here is the
        // order in the file.
        const std::int32_t yDenom = r.I16(), yNum = r.I16(), xDenom = r.I16(), xNum = r.I16();
        if (function == META_SCALEWINDOWEXT)
            sink_.ScaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            sink_.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
    }

    // Objects take the lowest free index of the table.
    void CreatePenIndirect(std::uint16_t, ByteReader& r, ObjectTable& objects)
    {
        // The field order matters: style, width, the unused word, then the colour.
        Pen pen;
        pen.style = r.U16();
        pen.width = r.I16();
        r.I16();  // the height of the width's point is unused
        pen.color = r.U32() & 0x00FFFFFF;
        objects.AddAtLowestFree(pen);
    }
    void CreateBrushIndirect(std::uint16_t, ByteReader& r, ObjectTable& objects)
    {
        objects.AddAtLowestFree(ReadLogBrush(r));
    }
    void CreateFontIndirect(std::uint16_t, ByteReader& r, ObjectTable& objects)
    {
        objects.AddAtLowestFree(ReadLogFont(r));
    }
    // Falls back to a solid mid-grey brush when the bitmap cannot be decoded, so that the record
    // still creates an object.
    void DibCreatePatternBrush(std::uint16_t, ByteReader& r, ObjectTable& objects)
    {
        Brush brush;
        brush.style = BS_DIBPATTERN;
        r.U16();  // style: BS_PATTERN bitmaps are stored as DIBs here too
        const std::uint16_t usage = r.U16();
        // The packed bitmap is whatever is left of the record after the two leading words.
        if (auto bitmap = DecodePackedDib(r.Sub(r.pos(), r.remaining()), usage))
            brush.pattern = std::make_shared<const Bitmap>(std::move(*bitmap));
        else
            brush.style = BS_SOLID, brush.color = 0x808080;
        // Reached on both paths. Later records name objects by index, so leaving out a failed
        // brush would shift the objects created after it.
        objects.AddAtLowestFree(brush);
    }
    // An object that draws nothing here, which still takes its index.
    void CreateUndrawnObject(std::uint16_t, ByteReader&, ObjectTable& objects)
    {
        // The placeholder keeps later indices in step with the ones the file uses.
        objects.AddAtLowestFree(ObjectTable::Other{});
    }
    void SelectObject(std::uint16_t, ByteReader& r, ObjectTable& objects) { objects.Select(r.U16(), sink_); }
    void DeleteObject(std::uint16_t, ByteReader& r, ObjectTable& objects) { objects.Delete(r.U16()); }
    // Regions are not kept: a selected one resets the clip.
    void SelectClipRegion(std::uint16_t, ByteReader&, ObjectTable&) { sink_.SelectClipRegion(5, {}); }

    // The layout is the number of polygons, then one 16-bit point count for each, then the points
    // of all polygons in one run.
    void PolyPolygon(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        const std::uint16_t polygons = r.U16();
        // Each count takes two bytes, so this rejects a false number of polygons before the counts
        // are allocated.
        if (polygons > r.remaining() / 2)
            throw FormatError("polygon count");
        std::vector<std::uint32_t> counts(polygons);
        std::size_t total = 0;
        // Stores each count and adds it to the total in one step. Counts 3 and 4 give a total of
        // 7, and ReadPoints then needs 28 bytes. The sum is wider than 16 bits because many
        // polygons together can pass 65535 points.
        for (auto& c : counts)
            total += c = r.U16();
        const auto points = ReadPoints(r, total);
        sink_.PolyPolygon(points, counts);
    }

    void RoundRect(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        // Read in its own statement because the corner comes first in the record, and C++ does not
        // fix the order in which call arguments are evaluated.
        const Point corner = ReadYX(r);
        sink_.RoundRect(ReadBRTL(r), corner);
    }

    // An arc, a pie or a chord.
    void Arc(std::uint16_t function, ByteReader& r, ObjectTable&)
    {
        // The record stores the end point before the start point. The sink takes start first, so
        // confusing the two would draw the complementary part of the ellipse.
        const Point end = ReadYX(r);
        const Point start = ReadYX(r);
        const Rect box = ReadBRTL(r);
        const ArcKind kind = function == META_ARC ? ArcKind::Arc
            : function == META_PIE                ? ArcKind::Pie
                                                  : ArcKind::Chord;
        sink_.Arc(kind, box, start, end);
    }

    void SetPixel(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        // The colour precedes the point in the record, so it must be read before ReadYX is called.
        const ColorRef color = r.U32() & 0x00FFFFFF;
        sink_.SetPixel(ReadYX(r), color);
    }

    void TextOut(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        TextRun run;
        const std::uint16_t length = r.U16();
        run.text = ReadText(r, length);
        // Text is padded to a whole word: 5 characters occupy 6 bytes, and without this skip the
        // point would be read one byte early.
        if (length & 1)
            r.Skip(1);
        run.reference = ReadYX(r);
        sink_.Text(run);
    }

    // Differs from TextOut in that the position comes first, and an optional rectangle and
    // optional character advances surround the text.
    void ExtTextOut(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        TextRun run;
        run.reference = ReadYX(r);
        const std::uint16_t length = r.U16();
        run.options = r.U16();
        // The rectangle is present only when one of these options is set; reading it otherwise
        // would eat into the text.
        if (run.options & (ETO_OPAQUE | ETO_CLIPPED)) {
            // Stored left, top, right, bottom, so ReadBRTL does not fit here.
            Rect rect;
            rect.left = r.I16();
            rect.top = r.I16();
            rect.right = r.I16();
            rect.bottom = r.I16();
            run.rect = rect;
        }
        run.text = ReadText(r, length);
        if (length & 1)
            r.Skip(1);
        // The advances are optional; writers leave them out or cut them short.
        if (r.remaining() >= std::size_t{length} * 2) {
            // Sized by the decoded text, which ReadText may have cut short, while the test above
            // uses the stored length. If too few bytes remain, no advances are read at all.
            run.dx.resize(run.text.size());
            for (auto& d : run.dx)
                d = r.I16();
        }
        sink_.Text(run);
    }

    // A blit without a bitmap: just the raster operation and a destination.
    void PatBlt(std::uint16_t, ByteReader& r, ObjectTable&)
    {
        Blit blit;
        blit.rop = r.U32();
        // Height comes before width, as y comes before x in the point that follows.
        const std::int32_t h = r.I16(), w = r.I16();
        const Point at = ReadYX(r);
        // Position and size become edges: a point of (10, 20) with w = 30 and h = 40 gives {10,
        // 20, 40, 60}. A negative size puts right left of left, or bottom above top, and is passed
        // on that way.
        blit.dest = {at.x, at.y, at.x + w, at.y + h};
        sink_.DrawBlit(blit);
    }

    // How each record's function is played: its handler reads the
    // parameters and tells the sink.
    using Handler = void (WmfPlayer::*)(std::uint16_t function, ByteReader& r, ObjectTable& objects);
    // One row of the table that Record searches. Handlers share a signature so that one table can
    // hold them all; those serving several functions tell them apart by the function argument.
    struct RecordHandler {
        std::uint16_t function;
        Handler play;
    };
    // Declared without a bound; the definition below the class sets the number of rows.
    static const RecordHandler kRecordHandlers[];

    void Record(std::uint16_t function, ByteReader& r, ObjectTable& objects);

    // The three bitmap records. DIBBITBLT and DIBSTRETCHBLT may come without a
    // bitmap (a pattern blit); the record's size in words (its parameters
    // and the three header words) then equals the function's high byte plus
    // three, so the high byte counts the parameter words.
    void BitmapRecord(std::uint16_t function, ByteReader& r, ObjectTable&)
    {
        // r covers only the parameters, so the three header words are added back. META_DIBBITBLT
        // is 0x0940 with a high byte of 9, so a record of 12 words has no bitmap, and a longer one
        // does.
        const std::size_t recordWords = r.size() / 2 + 3;
        const bool withBitmap = recordWords != static_cast<std::size_t>((function >> 8) + 3)
            || function == META_STRETCHDIB;
        Blit blit;
        blit.rop = r.U32();
        std::uint16_t usage = 0;
        // Only this record stores a colour usage; the other two keep 0, which in GDI means the
        // colour table holds RGB values.
        if (function == META_STRETCHDIB)
            usage = r.U16();
        std::int32_t srcW = 0, srcH = 0;
        // META_DIBBITBLT stores no source size; it is filled in further down, once the destination
        // size is known.
        if (function != META_DIBBITBLT) {
            srcH = r.I16();
            srcW = r.I16();
        }
        blit.srcY = r.I16();
        blit.srcX = r.I16();
        // This word exists only in the form without a bitmap. Missing it would shift the
        // destination size and position by one word.
        if (!withBitmap)
            r.I16();  // reserved
        const std::int32_t destH = r.I16(), destW = r.I16();
        const Point at = ReadYX(r);
        // A plain bit blit does not scale, so the source is as large as the destination.
        if (function == META_DIBBITBLT) {
            srcW = destW;
            srcH = destH;
        }
        blit.srcWidth = srcW;
        blit.srcHeight = srcH;
        blit.dest = {at.x, at.y, at.x + destW, at.y + destH};
        if (withBitmap) {
            // By now all fixed parameters have been read, so the rest of the record is the packed
            // bitmap.
            auto bitmap = DecodePackedDib(r.Sub(r.pos(), r.remaining()), usage);
            if (!bitmap)
                return;  // a kind of bitmap that is not drawn
            blit.bitmap = std::move(*bitmap);
        }
        sink_.DrawBlit(blit);
    }

    std::span<const std::uint8_t> bytes_;
    GdiSink& sink_;
};

// The records the player draws or keeps state from; any other (an unknown
// record, one without effect on the picture) is skipped by its size.
const WmfPlayer::RecordHandler WmfPlayer::kRecordHandlers[] = {
    {META_SAVEDC, &WmfPlayer::SaveDC},
    {META_RESTOREDC, &WmfPlayer::RestoreDC},
    {META_SETBKMODE, &WmfPlayer::WithValue<&GdiSink::SetBkMode>},
    {META_SETMAPMODE, &WmfPlayer::WithValue<&GdiSink::SetMapMode>},
    {META_SETPOLYFILLMODE, &WmfPlayer::WithValue<&GdiSink::SetPolyFillMode>},
    {META_SETSTRETCHBLTMODE, &WmfPlayer::WithValue<&GdiSink::SetStretchBltMode>},
    {META_SETTEXTALIGN, &WmfPlayer::WithValue<&GdiSink::SetTextAlign>},
    {META_SETBKCOLOR, &WmfPlayer::WithColor<&GdiSink::SetBkColor>},
    {META_SETTEXTCOLOR, &WmfPlayer::WithColor<&GdiSink::SetTextColor>},
    {META_SETWINDOWORG, &WmfPlayer::WithPoint<&GdiSink::SetWindowOrg>},
    {META_SETWINDOWEXT, &WmfPlayer::WithPoint<&GdiSink::SetWindowExt>},
    {META_SETVIEWPORTORG, &WmfPlayer::WithPoint<&GdiSink::SetViewportOrg>},
    {META_SETVIEWPORTEXT, &WmfPlayer::WithPoint<&GdiSink::SetViewportExt>},
    {META_OFFSETWINDOWORG, &WmfPlayer::WithPoint<&GdiSink::OffsetWindowOrg>},
    {META_OFFSETVIEWPORTORG, &WmfPlayer::WithPoint<&GdiSink::OffsetViewportOrg>},
    {META_SCALEWINDOWEXT, &WmfPlayer::ScaleExt},
    {META_SCALEVIEWPORTEXT, &WmfPlayer::ScaleExt},
    {META_INTERSECTCLIPRECT, &WmfPlayer::WithRect<&GdiSink::IntersectClipRect>},
    {META_EXCLUDECLIPRECT, &WmfPlayer::WithRect<&GdiSink::ExcludeClipRect>},

    {META_CREATEPENINDIRECT, &WmfPlayer::CreatePenIndirect},
    {META_CREATEBRUSHINDIRECT, &WmfPlayer::CreateBrushIndirect},
    {META_CREATEFONTINDIRECT, &WmfPlayer::CreateFontIndirect},
    {META_DIBCREATEPATTERNBRUSH, &WmfPlayer::DibCreatePatternBrush},
    {META_CREATEPATTERNBRUSH, &WmfPlayer::CreateUndrawnObject},
    {META_CREATEPALETTE, &WmfPlayer::CreateUndrawnObject},
    {META_CREATEREGION, &WmfPlayer::CreateUndrawnObject},
    {META_SELECTOBJECT, &WmfPlayer::SelectObject},
    {META_SELECTCLIPREGION, &WmfPlayer::SelectClipRegion},
    {META_DELETEOBJECT, &WmfPlayer::DeleteObject},

    {META_MOVETO, &WmfPlayer::WithPoint<&GdiSink::MoveTo>},
    {META_LINETO, &WmfPlayer::WithPoint<&GdiSink::LineTo>},
    {META_POLYLINE, &WmfPlayer::PointList<&GdiSink::Polyline>},
    {META_POLYGON, &WmfPlayer::PointList<&GdiSink::Polygon>},
    {META_POLYPOLYGON, &WmfPlayer::PolyPolygon},
    {META_RECTANGLE, &WmfPlayer::WithRect<&GdiSink::Rectangle>},
    {META_ELLIPSE, &WmfPlayer::WithRect<&GdiSink::Ellipse>},
    {META_ROUNDRECT, &WmfPlayer::RoundRect},
    {META_ARC, &WmfPlayer::Arc},
    {META_PIE, &WmfPlayer::Arc},
    {META_CHORD, &WmfPlayer::Arc},
    {META_SETPIXEL, &WmfPlayer::SetPixel},
    {META_TEXTOUT, &WmfPlayer::TextOut},
    {META_EXTTEXTOUT, &WmfPlayer::ExtTextOut},
    {META_PATBLT, &WmfPlayer::PatBlt},
    {META_DIBBITBLT, &WmfPlayer::BitmapRecord},
    {META_DIBSTRETCHBLT, &WmfPlayer::BitmapRecord},
    {META_STRETCHDIB, &WmfPlayer::BitmapRecord},
};

// Searches the table from front to back. A function without a row falls through with nothing read
// or drawn, and Play steps over the record.
void WmfPlayer::Record(std::uint16_t function, ByteReader& r, ObjectTable& objects)
{
    const auto handler = std::find_if(std::begin(kRecordHandlers), std::end(kRecordHandlers),
                                      [function](const RecordHandler& h) { return h.function == function; });
    if (handler != std::end(kRecordHandlers))
        (this->*handler->play)(function, r, objects);
}

// A sink that only notes the first window origin and extent: a WMF without a
// placeable header takes its size from them.
class WindowFinder final : public NullGdiSink {
public:
    void SetWindowOrg(Point org) override
    {
        // Later calls are ignored, since a file may change its window many times while drawing.
        if (!org_)
            org_ = org;
    }
    void SetWindowExt(Point ext) override
    {
        // Origin and extent are kept independently, so they may arrive in either order.
        if (!ext_)
            ext_ = ext;
    }
    std::optional<Point> org_, ext_;
};

// Turns a signed extent into a pixel count. A negative extent marks a flipped axis, so -800 gives
// 800, while 0.4 rounds to 0 and is rejected.
int PictureSide(double units)
{
    const double px = std::round(std::abs(units));
    // Written as a negated range so that NaN fails too, and tested before the cast because
    // converting an out-of-range double to int is undefined.
    if (!(px >= 1 && px <= kMaxPictureSide))
        throw FormatError("picture size");
    return static_cast<int>(px);
}

}  // namespace

// Takes the size from the placeable header if there is one, otherwise from the window that the
// records set up.
PictureInfo ReadWmfInfo(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError("file too large");
    ByteReader r(bytes);
    const Header header = ReadHeader(r);
    PictureInfo info;
    if (header.placeable) {
        // The value is a divisor below.
        if (header.unitsPerInch == 0)
            throw FormatError("units per inch");
        info.left = header.box.left;
        info.top = header.box.top;
        // Kept signed, so the direction of the axes survives here while width and height are
        // always positive.
        info.extentX = header.box.right - header.box.left;
        info.extentY = header.box.bottom - header.box.top;
        // Scales to 96 pixels per inch: an extent of 2880 at 1440 units per inch is 2 inches, or
        // 192 pixels.
        info.width = PictureSide(info.extentX * 96.0 / header.unitsPerInch);
        info.height = PictureSide(info.extentY * 96.0 / header.unitsPerInch);
        return info;
    }
    // Without a placeable header the picture is the first window, one pixel per unit.
    WindowFinder finder;
    // Plays the whole file into the finder, not just up to the first window record, so a malformed
    // record later on makes this function throw as well.
    PlayWmf(bytes, finder);
    if (!finder.ext_)
        throw FormatError("no picture size");
    // An origin is optional, but a missing extent is an error because nothing else gives the size.
    const Point org = finder.org_.value_or(Point{});
    info.left = org.x;
    info.top = org.y;
    info.extentX = finder.ext_->x;
    info.extentY = finder.ext_->y;
    info.width = PictureSide(info.extentX);
    info.height = PictureSide(info.extentY);
    return info;
}

// Checks the file size itself, since it can be called without ReadWmfInfo. Each call builds a new
// player, so no objects carry over between playbacks.
void PlayWmf(std::span<const std::uint8_t> bytes, GdiSink& sink)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError("file too large");
    WmfPlayer(bytes, sink).Play();
}

}  // namespace metafile
