// Draws all of Trashlet's artwork into the resources folder:
//   trashlet-artwork-generator RESOURCE_DIR [--sheet PREVIEW.png]
#include "resources/generator/contact_sheet.h"
#include "resources/generator/icon_writer.h"
#include "resources/generator/pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit. When opening or
// writing fails, the commit is skipped and an earlier file at `path` stays as it was.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The format is passed in rather than taken from the file name. Unlike writeBytes, this saves
// straight to the target, so a failed save can leave a partial file behind.
bool writeImage(const QString& path, const QImage& image, const char* format)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for wrong arguments, 1 when a file could not be written and 0 otherwise.
int main(int argc, char** argv)
{
    // Must be set before the application object is made, since its constructor loads the platform
    // plugin. With it the generator runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The contact sheet draws text, and Qt's fonts need a live QGuiApplication.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size is checked before args[2] is read, so a short command line never indexes past the
    // end.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--sheet")) {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR [--sheet PREVIEW.png]\n", argv[0]);
        return 2;
    }
    const QDir out(args[1]);
    using namespace artwork;

    // Results are gathered with &=, which still evaluates its right side. One failed file
    // therefore does not stop the others, and each failure gets its own message.
    bool ok = true;
    // Each picture at scale 1, and at scale 2 as its @2x file, which Qt picks
    // where the screen shows two pixels for each of the program's.
    for (const int scale : {1, 2}) {
        const QString at = scale == 1 ? QString() : QStringLiteral("@2x");
        auto path = [&](const char* base, const char* suffix) {
            return out.filePath(QStringLiteral("images/%1%2.%3").arg(base, at, suffix));
        };
        ok &= writeImage(path("empty", "bmp"), binPicture(Ball::None, kTeal, scale), "BMP");
        ok &= writeImage(path("full", "bmp"), binPicture(Ball::Green, kTeal, scale), "BMP");
        ok &= writeImage(path("full2", "bmp"), binPicture(Ball::Red, kTealFuller, scale), "BMP");
        ok &= writeImage(path("anime", "bmp"), animationStrip(scale), "BMP");
        ok &= writeImage(path("tile", "bmp"), tilePicture(scale), "BMP");
        ok &= writeImage(path("glyph_open", "png"), glyphOpen(scale), "PNG");
        ok &= writeImage(path("glyph_clear", "png"), glyphClear(scale), "PNG");
        ok &= writeImage(path("glyph_empty", "png"), glyphEmpty(scale), "PNG");
        // An icon file with a single 16-colour image, 16 pixels wide at scale 1 and 32 at scale 2.
        ok &= writeBytes(path("tray", "ico"), encodeIcon({trayIconImage(scale)}));
    }
    for (int size : {22, 24})
        ok &= writeImage(out.filePath(QString("images/tray_%1.png").arg(size)), trayPicture(size), "PNG");
    // The program file's icon: the classic 256-colour images, and true-colour
    // ones with soft edges up to the 256 pixels of Explorer's large views.
    QList<IconImage> appIcon;
    for (int size : {16, 24, 32, 48})
        appIcon.push_back(appIconImage(size));
    // Of these only the 256-pixel image is stored as PNG by encodeIcon.
    for (int size : {16, 24, 32, 48, 256})
        appIcon.push_back(trueColourIcon(appIconPicture(size)));
    ok &= writeBytes(out.filePath("images/trashlet.ico"), encodeIcon(appIcon));
    ok &= writeImage(out.filePath("images/trashlet.png"), appIconPicture(128), "PNG");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        ok &= writeImage(out.filePath(QString("icons/hicolor/%1x%1/apps/trashlet.png").arg(size)),
                         appIconPicture(size), "PNG");
    }
    ok &= writeBytes(out.filePath("icons/hicolor/scalable/apps/trashlet.svg"), appIconSvg().toUtf8());

    // The sheet is made from the files just written, so it waits until all of them succeeded. Zoom
    // 4 makes it 3200 by 1184 pixels.
    if (ok && args.size() == 4)
        ok &= writeImage(args[3], contactSheet(args[1], 4), "PNG");
    return ok ? 0 : 1;
}
