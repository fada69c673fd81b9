#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Tile pictures stored as Windows metafiles (.wmf) or enhanced metafiles (.emf).
//
// Loads a .wmf or .emf file and renders it at the picture's own size into an
// ARGB32 image that is transparent wherever the drawing puts nothing. Throws
// EInvalidGraphic("Metafile is not valid") (framework/SysUtils.h) for broken
// contents, including a read failure.
//
// Picture size: a placeable WMF uses its bounding box and units per inch at
// 96 dpi; a WMF without a placeable header uses its window extent in pixels;
// an EMF uses its frame (0.01 mm) at 96 dpi. Each side is capped at
// kMaxMetafileSide pixels.
namespace metafile {
inline constexpr int kMaxMetafileSide = 4096;
}

// `enhanced` is true for .emf names, false for .wmf names; an EMF stored under
// a .wmf name (and the reverse) is not valid.
QImage LoadMetafileImage(const QString& path, bool enhanced);

// The same for metafile contents already in memory.
QImage RenderMetafile(const QByteArray& bytes, bool enhanced);

// The picture's size in pixels without rendering it; throws like the above.
QSize MetafileSize(const QByteArray& bytes, bool enhanced);
