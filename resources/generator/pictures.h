#pragma once

#include "resources/generator/icon_writer.h"

#include <QImage>
#include <QRgb>
#include <QString>

// Every picture of the gadget, drawn antialiased and reduced to its file format.
namespace artwork {

enum class Ball { None, Green, Red };

inline constexpr QRgb kTeal = 0xff008080;       // keyed out of the bin pictures and the strip
inline constexpr QRgb kTealFuller = 0xff008383; // the same for the fuller picture
inline constexpr int kFrames = 11;

// `scale` 2 draws the same picture with twice the pixels each way, for
// screens that show two pixels for each of the program's (its @2x file).

// 64 x 64 palette pictures of the bin, background `teal`.
QImage binPicture(Ball ball, QRgb teal, int scale = 1);
// 64 x 704 palette strip: four poses of one turn, 1-2-3-4-1-2-3-4-1-2-3.
QImage animationStrip(int scale = 1);
// 64 x 64 raised tile, 24-bit.
QImage tilePicture(int scale = 1);

// 16 x 16 menu glyphs with an alpha channel.
QImage glyphOpen(int scale = 1);
QImage glyphClear(int scale = 1);
QImage glyphEmpty(int scale = 1);

// The symbol alone on a transparent background, for launchers.
QImage appIconPicture(int size, int scale = 1);
IconImage appIconImage(int size); // 256 colours and a mask
IconImage trayIconImage(int scale = 1); // 16 x 16, 16 colours and a mask
// The tray icon's symbol with its centre dot at `size` pixels, with alpha: the
// notification area's slots of 22 and 24 pixels get their own drawing.
QImage trayPicture(int size, int scale = 1);

// The application icon as a scalable drawing.
QString appIconSvg();

} // namespace artwork
