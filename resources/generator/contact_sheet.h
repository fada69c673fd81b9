#pragma once

#include <QImage>
#include <QString>

// An enlarged overview of the written pictures as the gadget shows them: bin
// pictures and animation frames keyed over the tile, glyphs and icons over a
// light and a dark panel. For looking at the art, not shipped.
namespace artwork {

QImage contactSheet(const QString& resourceDir, int zoom);

} // namespace artwork
