#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

// Reduces an opaque picture to a palette picture (median cut, no dithering so
// edges stay crisp). Reserved colours come first in the palette, in order, and
// keep their exact values; no other entry equals one of them.
namespace artwork {

QImage quantize(const QImage& opaque, const QList<QRgb>& reserved, int paletteSize);

} // namespace artwork
