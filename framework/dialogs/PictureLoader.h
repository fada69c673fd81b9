#pragma once

#include <QImage>
#include <QString>

// A tile picture as loaded from a file. `opaque` pictures (bitmaps) are drawn
// whole; the others (icons, metafiles) draw only their own pixels, the alpha
// channel of `image` telling which.
struct TPicture {
    QImage image;
    bool opaque = true;
};

// Loads a picture file. The kind follows the file name's extension, compared
// without regard to case: "bmp" a bitmap (image in QImage::Format_RGB32,
// opaque), "ico" an icon (the entry nearest to 32 x 32, ARGB32), "wmf" and
// "emf" metafiles (ARGB32). The contents must match the kind: a PNG file named
// .bmp is not a valid bitmap.
//
// Throws (framework/SysUtils.h):
// - EInvalidGraphic("Unknown picture file extension (.<ext>)") for any other
//   extension, <ext> as written in the name (checked before the file is opened);
// - EFOpenError("Cannot open file <absolute name>") (in the platform's own
//   separators, C:\... on Windows) for a name that does not
//   exist, cannot be opened or is no regular file (a folder, a FIFO, a device;
//   a link is followed), so no read waits or goes on for ever;
// - EInvalidGraphic("Bitmap image is not valid"), ("Icon image is not valid")
//   or ("Metafile is not valid") for broken contents, including pictures too
//   large to hold in memory.
TPicture LoadPictureFromFile(const QString& path);

// The image of the picture file `path` for a preview beside a file list:
// null when the name is empty, is no regular file or holds no picture we can
// load (a preview shows nothing then, and raises no error).
QImage PreviewImage(const QString& path);
