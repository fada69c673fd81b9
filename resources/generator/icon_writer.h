#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QList>

// Writes Windows icon files with palette images (4 or 8 bits per pixel) and a
// 1-bit transparency mask, the classic icon form that Qt's writer cannot make.
namespace artwork {

struct IconImage final {
    QImage indexed;      // Format_Indexed8, at most 16 colours for 4 bits per pixel
    QBitArray opaque;    // width * height, row by row from the top
    int bitsPerPixel = 8;
};

QByteArray encodeIcon(const QList<IconImage>& images);

} // namespace artwork
