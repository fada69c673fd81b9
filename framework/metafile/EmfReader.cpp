#include "framework/metafile/AnsiText.h"
#include "framework/metafile/ByteReader.h"
#include "framework/metafile/DibDecoder.h"
#include "framework/metafile/MetafileReader.h"
#include "framework/metafile/ObjectTable.h"

#include <cmath>

namespace metafile {
namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kHeaderBytes = 88;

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

constexpr std::uint32_t kStockFlag = 0x80000000;
constexpr std::uint8_t AC_SRC_ALPHA = 1;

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

bool Finite(const Xform& x)
{
    for (double v : {x.m11, x.m12, x.m21, x.m22, x.dx, x.dy})
        if (!std::isfinite(v) || std::abs(v) > 1e9)
            return false;
    return true;
}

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
        while (at < file.size()) {
            if (++records > kMaxRecords)
                throw FormatError("too many records");
            if (file.size() - at < 8)
                throw FormatError("record size");
            ByteReader head = file.Sub(at, 8);
            const std::uint32_t type = head.U32();
            const std::uint32_t size = head.U32();
            if (size < 8 || size > file.size() - at)
                throw FormatError("record size");
            if (type == EMR_EOF)
                return;
            if ((at == 0) != (type == EMR_HEADER))
                throw FormatError("header record");
            ByteReader record = file.Sub(at, size);
            record.Seek(8);
            Record(type, record, objects);
            at += size;
        }
    }

private:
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

    std::vector<Point> Points(ByteReader& r, bool small)
    {
        r.Skip(16);  // bounds
        const std::uint32_t count = r.U32();
        return small ? ReadPoints(r, count, 4, ReadPoint16) : ReadPoints(r, count, 8, ReadPoint);
    }

    void PolyPoly(ByteReader& r, bool small, bool polygon)
    {
        r.Skip(16);  // bounds
        const std::uint32_t polys = r.U32();
        const std::uint32_t total = r.U32();
        if (polys > r.remaining() / 4)
            throw FormatError("polygon count");
        std::vector<std::uint32_t> counts(polys);
        std::uint64_t sum = 0;
        for (auto& c : counts)
            sum += c = r.U32();
        if (sum != total)
            throw FormatError("point count");
        const auto points = small ? ReadPoints(r, total, 4, ReadPoint16) : ReadPoints(r, total, 8, ReadPoint);
        if (polygon)
            sink_.PolyPolygon(points, counts);
        else
            sink_.PolyPolyline(points, counts);
    }

    // A bitmap given by offsets from the start of its record.
    static std::optional<Bitmap> RecordBitmap(const ByteReader& record, std::uint32_t offBmi,
        std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage)
    {
        return DecodeDib(record.Sub(offBmi, cbBmi), record.Sub(offBits, cbBits), usage);
    }

    void Text(ByteReader& r, bool wide)
    {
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
        if (run.options & (ETO_OPAQUE | ETO_CLIPPED))
            run.rect = rect;
        const std::uint32_t offDx = r.U32();
        const std::size_t charBytes = wide ? 2 : 1;
        if (chars > record.size() / charBytes)
            throw FormatError("text length");
        ByteReader text = record.Sub(offString, chars * charBytes);
        const std::size_t kept = std::min<std::size_t>(chars, kMaxTextChars);
        if (wide) {
            run.text.resize(kept);
            for (auto& c : run.text)
                c = static_cast<char16_t>(text.U16());
        } else {
            run.text = DecodeAnsi(text.Bytes(kept));
        }
        // Advances are optional; a table that does not fit is left out.
        const std::size_t perChar = (run.options & ETO_PDY) ? 8 : 4;
        if (offDx != 0 && offDx <= record.size() && chars <= (record.size() - offDx) / perChar) {
            ByteReader dx = record.Sub(offDx, chars * perChar);
            run.dx.resize(kept);
            for (auto& d : run.dx) {
                d = dx.I32();
                if (perChar == 8)
                    dx.I32();
            }
        }
        sink_.Text(run);
    }

    void Record(std::uint32_t type, ByteReader& r, ObjectTable& objects)
    {
        switch (type) {
        case EMR_HEADER: break;
        case EMR_POLYBEZIER: sink_.PolyBezier(Points(r, false)); break;
        case EMR_POLYGON: sink_.Polygon(Points(r, false)); break;
        case EMR_POLYLINE: sink_.Polyline(Points(r, false)); break;
        case EMR_POLYBEZIERTO: sink_.PolyBezierTo(Points(r, false)); break;
        case EMR_POLYLINETO: sink_.PolylineTo(Points(r, false)); break;
        case EMR_POLYBEZIER16: sink_.PolyBezier(Points(r, true)); break;
        case EMR_POLYGON16: sink_.Polygon(Points(r, true)); break;
        case EMR_POLYLINE16: sink_.Polyline(Points(r, true)); break;
        case EMR_POLYBEZIERTO16: sink_.PolyBezierTo(Points(r, true)); break;
        case EMR_POLYLINETO16: sink_.PolylineTo(Points(r, true)); break;
        case EMR_POLYPOLYLINE: PolyPoly(r, false, false); break;
        case EMR_POLYPOLYGON: PolyPoly(r, false, true); break;
        case EMR_POLYPOLYLINE16: PolyPoly(r, true, false); break;
        case EMR_POLYPOLYGON16: PolyPoly(r, true, true); break;

        case EMR_SETWINDOWEXTEX: sink_.SetWindowExt(ReadPoint(r)); break;
        case EMR_SETWINDOWORGEX: sink_.SetWindowOrg(ReadPoint(r)); break;
        case EMR_SETVIEWPORTEXTEX: sink_.SetViewportExt(ReadPoint(r)); break;
        case EMR_SETVIEWPORTORGEX: sink_.SetViewportOrg(ReadPoint(r)); break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            const std::int32_t xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
            if (type == EMR_SCALEWINDOWEXTEX)
                sink_.ScaleWindowExt(xNum, xDenom, yNum, yDenom);
            else
                sink_.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
            break;
        }
        case EMR_SETMAPMODE: sink_.SetMapMode(r.U32()); break;
        case EMR_SETBKMODE: sink_.SetBkMode(r.U32()); break;
        case EMR_SETPOLYFILLMODE: sink_.SetPolyFillMode(r.U32()); break;
        case EMR_SETSTRETCHBLTMODE: sink_.SetStretchBltMode(r.U32()); break;
        case EMR_SETTEXTALIGN: sink_.SetTextAlign(r.U32()); break;
        case EMR_SETTEXTCOLOR: sink_.SetTextColor(r.U32() & 0x00FFFFFF); break;
        case EMR_SETBKCOLOR: sink_.SetBkColor(r.U32() & 0x00FFFFFF); break;
        case EMR_SETARCDIRECTION: sink_.SetArcDirection(r.U32()); break;
        case EMR_SAVEDC: sink_.SaveDC(); break;
        case EMR_RESTOREDC: sink_.RestoreDC(r.I32()); break;
        case EMR_SETWORLDTRANSFORM: {
            const Xform x = ReadXform(r);
            if (Finite(x))
                sink_.SetWorldTransform(x);
            break;
        }
        case EMR_MODIFYWORLDTRANSFORM: {
            const Xform x = ReadXform(r);
            const std::uint32_t mode = r.U32();
            if (Finite(x))
                sink_.ModifyWorldTransform(x, mode);
            break;
        }
        case EMR_EXCLUDECLIPRECT: sink_.ExcludeClipRect(ReadRect(r)); break;
        case EMR_INTERSECTCLIPRECT: sink_.IntersectClipRect(ReadRect(r)); break;
        case EMR_EXTSELECTCLIPRGN: {
            const std::uint32_t dataBytes = r.U32();
            const std::uint32_t mode = r.U32();
            std::vector<Rect> rects;
            if (dataBytes >= 32) {
                ByteReader data = r.Sub(r.pos(), dataBytes);
                data.Skip(8);  // header size, type
                const std::uint32_t count = data.U32();
                data.Skip(20);  // region size, bounds
                if (count > data.remaining() / 16)
                    throw FormatError("region rectangles");
                rects.resize(count);
                for (auto& rect : rects)
                    rect = ReadRect(data);
            }
            sink_.SelectClipRegion(mode, rects);
            break;
        }

        case EMR_SELECTOBJECT: {
            const std::uint32_t index = r.U32();
            if (index & kStockFlag)
                ObjectTable::SelectObject(StockObject(index & ~kStockFlag), sink_);
            else
                objects.Select(index, sink_);
            break;
        }
        case EMR_DELETEOBJECT: objects.Delete(r.U32()); break;
        case EMR_CREATEPEN: {
            const std::uint32_t index = r.U32();
            Pen pen;
            pen.style = r.U32();
            pen.width = r.I32();
            r.I32();  // unused y of the width
            pen.color = r.U32() & 0x00FFFFFF;
            objects.Put(index, pen);
            break;
        }
        case EMR_EXTCREATEPEN: {
            const std::uint32_t index = r.U32();
            r.Skip(16);  // bitmap of a pattern pen: drawn in the pen's colour instead
            Pen pen;
            pen.style = r.U32();
            const std::uint32_t width = r.U32();
            const std::uint32_t brushStyle = r.U32();
            pen.color = r.U32() & 0x00FFFFFF;
            constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
            pen.width = (pen.style & PS_GEOMETRIC) ? static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)) : 0;
            if (brushStyle == BS_NULL)
                pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
            objects.Put(index, pen);
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const std::uint32_t index = r.U32();
            Brush brush;
            brush.style = r.U32();
            brush.color = r.U32() & 0x00FFFFFF;
            brush.hatch = r.U32();
            objects.Put(index, brush);
            break;
        }
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: {
            const std::uint32_t index = r.U32();
            const std::uint32_t usage = r.U32();
            const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
            Brush brush;
            brush.style = BS_DIBPATTERN;
            if (auto bitmap = RecordBitmap(r, offBmi, cbBmi, offBits, cbBits, usage))
                brush.pattern = std::make_shared<const Bitmap>(std::move(*bitmap));
            else
                brush.style = BS_SOLID, brush.color = 0x808080;
            objects.Put(index, brush);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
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
            r.Skip(5);
            for (int i = 0; i < 32 && r.remaining() >= 2; ++i) {
                const char16_t c = static_cast<char16_t>(r.U16());
                if (c == 0)
                    break;
                font.faceName.push_back(c);
            }
            objects.Put(index, font);
            break;
        }
        case EMR_CREATEPALETTE: objects.Put(r.U32(), ObjectTable::Other{}); break;

        case EMR_MOVETOEX: sink_.MoveTo(ReadPoint(r)); break;
        case EMR_LINETO: sink_.LineTo(ReadPoint(r)); break;
        case EMR_SETPIXELV: {
            const Point p = ReadPoint(r);
            sink_.SetPixel(p, r.U32() & 0x00FFFFFF);
            break;
        }
        case EMR_RECTANGLE: sink_.Rectangle(ReadRect(r)); break;
        case EMR_ELLIPSE: sink_.Ellipse(ReadRect(r)); break;
        case EMR_ROUNDRECT: {
            const Rect rect = ReadRect(r);
            sink_.RoundRect(rect, ReadPoint(r));
            break;
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            const Rect box = ReadRect(r);
            const Point start = ReadPoint(r);
            const Point end = ReadPoint(r);
            const ArcKind kind = type == EMR_ARC ? ArcKind::Arc
                : type == EMR_ARCTO              ? ArcKind::ArcTo
                : type == EMR_CHORD              ? ArcKind::Chord
                                                 : ArcKind::Pie;
            sink_.Arc(kind, box, start, end);
            break;
        }
        case EMR_EXTTEXTOUTW: Text(r, true); break;
        case EMR_EXTTEXTOUTA: Text(r, false); break;

        case EMR_BEGINPATH: sink_.BeginPath(); break;
        case EMR_ENDPATH: sink_.EndPath(); break;
        case EMR_ABORTPATH: sink_.AbortPath(); break;
        case EMR_CLOSEFIGURE: sink_.CloseFigure(); break;
        case EMR_FILLPATH: sink_.FillPath(); break;
        case EMR_STROKEPATH: sink_.StrokePath(); break;
        case EMR_STROKEANDFILLPATH: sink_.StrokeAndFillPath(); break;

        case EMR_STRETCHDIBITS: {
            r.Skip(16);  // bounds
            Blit blit;
            const std::int32_t x = r.I32(), y = r.I32();
            blit.srcX = r.I32();
            blit.srcY = r.I32();
            blit.srcWidth = r.I32();
            blit.srcHeight = r.I32();
            const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
            const std::uint32_t usage = r.U32();
            blit.rop = r.U32();
            const std::int32_t w = r.I32(), h = r.I32();
            blit.dest = {x, y, static_cast<std::int32_t>(std::int64_t{x} + w), static_cast<std::int32_t>(std::int64_t{y} + h)};
            if (cbBmi != 0) {
                auto bitmap = RecordBitmap(r, offBmi, cbBmi, offBits, cbBits, usage);
                if (!bitmap)
                    break;
                blit.bitmap = std::move(*bitmap);
            }
            sink_.DrawBlit(blit);
            break;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND: {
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
            blit.srcWidth = w;
            blit.srcHeight = h;
            if (type != EMR_BITBLT) {
                blit.srcWidth = r.I32();
                blit.srcHeight = r.I32();
            }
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
                    break;
                blit.bitmap = std::move(*bitmap);
            } else if (type == EMR_ALPHABLEND) {
                break;
            }
            sink_.DrawBlit(blit);
            break;
        }
        default:
            break;  // unknown or without effect on the picture: skipped by its size
        }
    }

    std::span<const std::uint8_t> bytes_;
    GdiSink& sink_;
};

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
    const double frameW = static_cast<double>(h.frame.right) - h.frame.left;
    const double frameH = static_cast<double>(h.frame.bottom) - h.frame.top;
    info.width = PictureSide(frameW * 96.0 / 2540.0);
    info.height = PictureSide(frameH * 96.0 / 2540.0);
    // The reference device's resolution; a header without one is taken as 96 dpi.
    if (h.deviceX > 0 && h.deviceY > 0 && h.millimetresX > 0 && h.millimetresY > 0) {
        info.devicePixelsPerMmX = static_cast<double>(h.deviceX) / h.millimetresX;
        info.devicePixelsPerMmY = static_cast<double>(h.deviceY) / h.millimetresY;
    }
    info.left = h.frame.left / 100.0 * info.devicePixelsPerMmX;
    info.top = h.frame.top / 100.0 * info.devicePixelsPerMmY;
    info.extentX = frameW / 100.0 * info.devicePixelsPerMmX;
    info.extentY = frameH / 100.0 * info.devicePixelsPerMmY;
    return info;
}

void PlayEmf(std::span<const std::uint8_t> bytes, GdiSink& sink)
{
    if (bytes.size() > kMaxFileBytes)
        throw FormatError("file too large");
    EmfPlayer(bytes, sink).Play();
}

}  // namespace metafile
