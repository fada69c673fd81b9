/*
 * Builds an icon file in memory as a header, a directory and the image data. Each image is encoded
 * on its own first, because the directory stands before the data and has to give every size and
 * offset. The bit depth and width of an image choose among three encodings: PNG, true colour with
 * alpha, or palette indices. Both uncompressed forms end with the same 1-bit mask, and their
 * numbers are little-endian.
 */
#include "resources/generator/icon_writer.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

#include <functional>

namespace artwork {
namespace {

// Bytes in one row, padded to a multiple of four as bitmaps require. A mask row 48 pixels wide has
// 48 bits: (48 + 31) / 32 = 2 words, so 8 bytes.
int rowBytes(int width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

// Images of 256 pixels and more go in as PNG; Windows reads those since Vista.
bool storedAsPng(const IconImage& icon)
{
    return icon.bitsPerPixel == 32 && icon.argb.width() >= 256;
}

// Only the picture that matches the bit depth is filled in; the other is a null image and would
// report a width of 0.
int widthOf(const IconImage& icon)
{
    return icon.bitsPerPixel == 32 ? icon.argb.width() : icon.indexed.width();
}

int heightOf(const IconImage& icon)
{
    return icon.bitsPerPixel == 32 ? icon.argb.height() : icon.indexed.height();
}

QByteArray encodePng(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A set bit means transparent, the reverse of what `opaque` returns. The leftmost pixel is the
// highest bit, so x = 10 sets 0x20 in byte 1. Rows start zeroed because bits are only ever added,
// which also leaves the padding clear.
void writeMask(QDataStream& out, int w, int h, const std::function<bool(int, int)>& opaque)
{
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(rowBytes(w, 1), '\0');
        for (int x = 0; x < w; ++x) {
            if (!opaque(x, y))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.writeRawData(row.constData(), int(row.size()));
    }
}

// BGRA rows bottom-up with straight (not premultiplied) alpha, then the mask
// that older drawing code uses: set where the pixel is wholly transparent.
QByteArray encodeTrueColourDib(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Four bytes per pixel are already aligned, so these rows need no padding. At 16 by 16 this is
    // 1024 bytes, and the mask adds 64.
    const int xorBytes = w * 4 * h;
    const int andBytes = rowBytes(w, 1) * h;
    out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0)
        << quint32(xorBytes + andBytes) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(qAlpha(c));
        }
    }
    writeMask(out, w, h, [&](int x, int y) { return qAlpha(image.pixel(x, y)) != 0; });
    return data;
}

QByteArray encodeDib(const IconImage& icon)
{
    // This test has to come first: a large image also has 32 bits per pixel and would otherwise be
    // written uncompressed.
    if (storedAsPng(icon))
        return encodePng(icon.argb);
    if (icon.bitsPerPixel == 32)
        return encodeTrueColourDib(icon.argb);
    const QImage& image = icon.indexed;
    const int w = image.width(), h = image.height();
    const int colours = 1 << icon.bitsPerPixel;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int xorBytes = rowBytes(w, icon.bitsPerPixel) * h;
    const int andBytes = rowBytes(w, 1) * h;
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(icon.bitsPerPixel)
        << quint32(0) << quint32(xorBytes + andBytes) << qint32(0) << qint32(0)
        << quint32(colours) << quint32(0);
    const QList<QRgb> table = image.colorTable();
    // The header announces the full 16 or 256 entries and the pixels follow directly after them,
    // so a shorter table is filled up with black.
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
    }
    // Rows run bottom-up. Transparent pixels carry index 0 (black) so that the
    // mask-and-xor drawing leaves the screen untouched there.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(rowBytes(w, icon.bitsPerPixel), '\0');
        for (int x = 0; x < w; ++x) {
            const int index = icon.opaque.testBit(y * w + x) ? image.pixelIndex(x, y) : 0;
            // At 4 bits two pixels share a byte, the even column in the high half: indices 3 and
            // 10 give 0x3A. An index above 15 in an odd column would spill into its neighbour.
            if (icon.bitsPerPixel == 8)
                row[x] = char(index);
            else
                row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.writeRawData(row.constData(), int(row.size()));
    }
    writeMask(out, w, h, [&](int x, int y) { return icon.opaque.testBit(y * w + x); });
    return data;
}

} // namespace

IconImage trueColourIcon(const QImage& image)
{
    IconImage icon;
    icon.bitsPerPixel = 32;
    icon.argb = image.convertToFormat(QImage::Format_ARGB32);
    return icon;
}

QByteArray encodeIcon(const QList<IconImage>& images)
{
    QList<QByteArray> dibs;
    for (const IconImage& image : images)
        dibs.push_back(encodeDib(image));

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    // Data starts after the 6-byte header and 16 bytes per entry: with nine images, at 6 + 144 =
    // 150.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const IconImage& icon = images[i];
        // The field is one byte, so 256 colours cannot be written and become 0, as does true
        // colour.
        const int colours = icon.bitsPerPixel == 4 ? 16 : 0;
        // A width or height of 256 is written as 0.
        out << quint8(widthOf(icon) % 256) << quint8(heightOf(icon) % 256)
            << quint8(colours) << quint8(0) << quint16(1) << quint16(icon.bitsPerPixel)
            << quint32(dibs[i].size()) << offset;
        offset += quint32(dibs[i].size());
    }
    // Same order as the directory and nothing in between, or the offsets above would point to the
    // wrong data.
    for (const QByteArray& dib : dibs)
        out.writeRawData(dib.constData(), int(dib.size()));
    return file;
}

} // namespace artwork
