#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QList>

// Writes Windows icon files: palette images (4 or 8 bits per pixel) with a
// 1-bit transparency mask, the classic icon form that Qt's writer cannot
// make, and true-colour images with an alpha channel (32 bits per pixel),
// stored as PNG from 256 pixels on, as Windows reads its large icons.
namespace artwork {

struct IconImage final {
    QImage indexed;      // Format_Indexed8, at most 16 colours for 4 bits per pixel
    QBitArray opaque;    // width * height, row by row from the top
    int bitsPerPixel = 8;
    QImage argb;         // Format_ARGB32, for 32 bits per pixel (then `indexed` and `opaque` are unused)
};

// A true-colour icon image of `image` (any format with alpha).
IconImage trueColourIcon(const QImage& image);

QByteArray encodeIcon(const QList<IconImage>& images);

} // namespace artwork
