/*
 * Bytes appends little-endian fields to a growing buffer and returns itself, so a record reads as
 * one chain of calls. WmfWriter and EmfWriter each own such a buffer: a factory or constructor
 * writes the header with its total size still 0, the helpers build parameters in a temporary Bytes
 * and hand them to Record, and Finish appends the end record and patches the header. Finish must
 * come last and only once, since it changes the buffer. PackedDib makes a bitmap that can be
 * appended to a record's parameters.
 */
#pragma once

// Builds small WMF and EMF files byte by byte for the tests.

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace metafile_test {

class Bytes {
public:
    Bytes& u8(std::uint8_t v) { data.push_back(v); return *this; }
    // Low byte first whatever the host's byte order: 0x0102 is stored as 02 01. The wider integers
    // are built from this.
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& f32(float v)
    {
        // The bits are copied, not the value converted: 1.0f goes out as 0x3F800000.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& words(std::initializer_list<int> values)
    {
        // Each value is cut to its low 16 bits, so -1 and 65535 are both stored as FF FF.
        for (int v : values)
            i16(static_cast<std::int16_t>(v));
        return *this;
    }
    Bytes& longs(std::initializer_list<std::int32_t> values)
    {
        for (auto v : values)
            i32(v);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    Bytes& pad4()
    {
        while (data.size() % 4)
            u8(0);
        return *this;
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        // Overwrites bytes already written and never grows the buffer, so at + 4 must not exceed
        // size().
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return data.size(); }
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())); }

    std::vector<std::uint8_t> data;
};

// Red lies in the low byte, so Rgb(255, 0, 0) is 0x0000FF, the reverse of the 0xRRGGBB that
// PackedDib takes. Parts must be 0 to 255: a green of 256 would spill into blue.
constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16); }

// A packed DIB: BITMAPINFOHEADER, colour table, bottom-up rows.
// `rows` are top row first, one palette index (or 0xRRGGBB for 24/32 bits) per pixel.
inline Bytes PackedDib(int bitCount, const std::vector<std::vector<std::uint32_t>>& rows,
    const std::vector<std::uint32_t>& palette = {})
{
    // Needs at least one row, and no row shorter than the first, which sets the width.
    const int height = int(rows.size());
    const int width = int(rows[0].size());
    Bytes b;
    // A positive height marks the rows as bottom-up. An empty palette writes a colour count of 0,
    // which at 8 bits or fewer stands for a full table, so those depths need a palette.
    b.u32(40).i32(width).i32(height).u16(1).u16(std::uint16_t(bitCount)).u32(0).u32(0).i32(0).i32(0)
        .u32(std::uint32_t(palette.size())).u32(0);
    for (std::uint32_t c : palette)  // 0xRRGGBB
        b.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes with 3 of padding.
    const std::size_t stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = rows[std::size_t(y)][std::size_t(x)];
            switch (bitCount) {
            // The leftmost pixel is the highest bit: x = 9 sets bit 6 of byte 1.
            case 1: row[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8)); break;
            // An even x takes the high half: pixels 0xA and 0x5 share the byte 0xA5.
            case 4: row[x / 2] |= std::uint8_t((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            case 24:
                row[3 * x] = v & 0xFF; row[3 * x + 1] = (v >> 8) & 0xFF; row[3 * x + 2] = (v >> 16) & 0xFF;
                break;
            case 32:
                row[4 * x] = v & 0xFF; row[4 * x + 1] = (v >> 8) & 0xFF; row[4 * x + 2] = (v >> 16) & 0xFF;
                row[4 * x + 3] = 0;
                break;
            }
        }
        for (auto c : row)
            b.u8(c);
    }
    return b;
}

// WMF function codes used by the tests.
enum : std::uint16_t {
    META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETPOLYFILLMODE = 0x0106,
    META_SAVEDC = 0x001E, META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_RECTANGLE = 0x041B,
    META_ELLIPSE = 0x0418, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
    META_DIBSTRETCHBLT = 0x0B41, META_PIE = 0x081A,
};

class WmfWriter {
public:
    // A placeable WMF with bounding box (0, 0, width, height) at `unitsPerInch`.
    static WmfWriter Placeable(int width, int height, int unitsPerInch)
    {
        WmfWriter w;
        // These 22 bytes must precede Start, which then notes 22 as the place of the ordinary
        // header.
        w.out_.u32(0x9AC6CDD7).u16(0).words({0, 0, width, height}).u16(std::uint16_t(unitsPerInch)).u32(0).u16(0);
        w.Start();
        return w;
    }
    static WmfWriter Standard()
    {
        WmfWriter w;
        w.Start();
        return w;
    }

    WmfWriter& Record(std::uint16_t function, const Bytes& params)
    {
        Bytes p = params;
        if (p.size() % 2)
            p.u8(0);
        // The size is in 16-bit words, hence the padding above, and counts itself and the
        // function: one parameter word gives 3 + 1 = 4.
        out_.u32(std::uint32_t(3 + p.size() / 2)).u16(function).append(p);
        ++objectsHint_;
        return *this;
    }
    WmfWriter& Words(std::uint16_t function, std::initializer_list<int> words)
    {
        return Record(function, Bytes().words(words));
    }
    // Mapping: the window's origin and extent (stored y first).
    WmfWriter& Window(int x, int y, int w, int h)
    {
        return Words(META_SETWINDOWORG, {y, x}).Words(META_SETWINDOWEXT, {h, w});
    }
    // No slot is passed: a WMF player puts a new object in the lowest free slot, pens, brushes and
    // fonts counted together.
    WmfWriter& SolidBrush(std::uint32_t color) { return Record(META_CREATEBRUSHINDIRECT, Bytes().u16(0).u32(color).u16(0)); }
    WmfWriter& NullPen() { return Record(META_CREATEPENINDIRECT, Bytes().u16(5).words({0, 0}).u32(0)); }
    WmfWriter& Select(int slot) { return Words(META_SELECTOBJECT, {slot}); }
    // Stored in reverse: Rectangle(1, 2, 30, 40) writes 40, 30, 2, 1.
    WmfWriter& Rectangle(int l, int t, int r, int b) { return Words(META_RECTANGLE, {b, r, t, l}); }

    QByteArray Finish()
    {
        out_.u32(3).u16(0);  // META_EOF
        // The size counts words from the ordinary header through the end record, without the
        // placeable header. A Standard file with no records has (18 + 6) / 2 = 12.
        out_.put32(headerAt_ + 6, std::uint32_t((out_.size() - headerAt_) / 2));
        return out_.bytes();
    }
    Bytes& raw() { return out_; }

private:
    void Start()
    {
        headerAt_ = out_.size();
        // type, header words, version, size (patched), objects, largest record, members
        out_.u16(1).u16(9).u16(0x0300).u32(0).u16(16).u32(0).u16(0);
    }
    Bytes out_;
    std::size_t headerAt_ = 0;
    int objectsHint_ = 0;
};

// EMF record types used by the tests.
enum : std::uint32_t {
    EMR_POLYGON16 = 86, EMR_SETMAPMODE = 17, EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11,
    EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37, EMR_CREATEBRUSHINDIRECT = 39, EMR_RECTANGLE = 43, EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60, EMR_FILLPATH = 62, EMR_STROKEPATH = 64, EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84, EMR_STRETCHDIBITS = 81, EMR_SETBKMODE = 18, EMR_SETTEXTCOLOR = 24,
    EMR_EXTCREATEPEN = 95,
};
// The high bit marks a stock object, so this can be selected without a create record.
constexpr std::uint32_t kNullPen = 0x80000008;

class EmfWriter {
public:
    // A picture of `width` x `height` pixels at 96 dpi on a 96-dpi reference device.
    EmfWriter(int width, int height)
    {
        // The frame is in hundredths of a millimetre, rounded: 100 pixels give 2645.83, so 2646.
        const std::int32_t fw = std::int32_t(width * 2540.0 / 96 + 0.5);
        const std::int32_t fh = std::int32_t(height * 2540.0 / 96 + 0.5);
        // Bounds include their last pixel, hence the - 1. The device's 960 pixels over 254 mm, ten
        // inches, make 96 dpi.
        out_.u32(1).u32(88).longs({0, 0, width - 1, height - 1}).longs({0, 0, fw, fh})
            .u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(16).u16(0).u32(0).u32(0).u32(0)
            .longs({960, 960, 254, 254});
    }
    EmfWriter& Record(std::uint32_t type, const Bytes& params)
    {
        Bytes p = params;
        p.pad4();
        // The size is in bytes and includes these two fields, so one u32 parameter gives 12.
        out_.u32(type).u32(std::uint32_t(8 + p.size())).append(p);
        ++records_;
        return *this;
    }
    EmfWriter& SolidBrush(std::uint32_t slot, std::uint32_t color)
    {
        // The slot is explicit here, unlike in WMF. The header declares 16 handles and 0 is
        // reserved, which leaves 1 to 15.
        return Record(EMR_CREATEBRUSHINDIRECT, Bytes().u32(slot).u32(0).u32(color).u32(0));
    }
    EmfWriter& Select(std::uint32_t slot) { return Record(EMR_SELECTOBJECT, Bytes().u32(slot)); }
    EmfWriter& Rectangle(int l, int t, int r, int b) { return Record(EMR_RECTANGLE, Bytes().longs({l, t, r, b})); }
    EmfWriter& Transform(std::uint32_t type, std::initializer_list<float> m, std::uint32_t mode = 0)
    {
        Bytes p;
        for (float v : m)
            p.f32(v);
        // Only this record carries a mode after the matrix; for other types the argument is
        // dropped.
        if (type == EMR_MODIFYWORLDTRANSFORM)
            p.u32(mode);
        return Record(type, p);
    }
    QByteArray Finish()
    {
        Record(14, Bytes().u32(0).u32(16).u32(20));  // EMR_EOF
        out_.put32(48, std::uint32_t(out_.size()));
        // The constructor's header did not go through Record, hence the + 1: an empty picture has
        // 2 records.
        out_.put32(52, std::uint32_t(records_ + 1));
        return out_.bytes();
    }
    // Bytes added here enter Finish's byte count but not its record count.
    Bytes& raw() { return out_; }

private:
    Bytes out_;
    int records_ = 0;
};

}  // namespace metafile_test
