/*
 * Reads the written picture files back and lays them out in rows on one sheet, so they must exist
 * before it is called. One painter stays open on the sheet throughout, shared with the helper that
 * draws a keyed picture over the tile. Bin pictures and glyphs share the top row, the animation
 * frames follow, and the icons fill the space of the last two rows.
 */
#include "resources/generator/contact_sheet.h"

#include <QDir>
#include <QFont>
#include <QPainter>

namespace artwork {
namespace {

// What a transparent layer does: drop every pixel of the bottom-left colour.
QImage keyOut(const QImage& picture)
{
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The corner pixel decides for the whole picture, so it has to be background; a drawn pixel of
    // exactly that value would vanish too.
    const QRgb key = argb.pixel(0, argb.height() - 1);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) == key)
                argb.setPixel(x, y, 0);
    return argb;
}

} // namespace

QImage contactSheet(const QString& resourceDir, int zoom)
{
    const QDir dir(resourceDir);
    const QImage tile(dir.filePath("images/tile.bmp"));
    const QImage strip(dir.filePath("images/anime.bmp"));
    // A 64-pixel picture and an 8-pixel gap. Eleven columns and four rows give 800 by 296 pixels,
    // with the last column ending at 792.
    const int cell = 64 + 8;
    QImage sheet(cell * 11 + 8, cell * 4 + 8, QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 240));
    QPainter p(&sheet);

    auto onTile = [&](const QImage& picture, int column, int row) {
        const QPoint at(8 + column * cell, 8 + row * cell);
        p.drawImage(at, tile);
        p.drawImage(at, keyOut(picture));
    };
    const char* bins[] = {"empty.bmp", "full.bmp", "full2.bmp"};
    for (int i = 0; i < 3; ++i)
        onTile(QImage(dir.filePath(QString("images/") + bins[i])), i, 0);
    // The count as the gadget draws it: shadow one pixel right and down.
    QImage counted = QImage(dir.filePath("images/full.bmp"));
    onTile(counted, 3, 0);
    QFont font("Arial");
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8 + 3 * cell + 4, 8 + 5, 21, 15), Qt::AlignLeft | Qt::AlignTop, "666");
    // Black comes last so that it covers the white where the digits overlap.
    p.setPen(Qt::black);
    p.drawText(QRect(8 + 3 * cell + 3, 8 + 4, 21, 15), Qt::AlignLeft | Qt::AlignTop, "666");

    const QStringList names = {"images/glyph_open.png", "images/glyph_clear.png",
                               "images/glyph_empty.png", "images/tray.ico"};
    for (int i = 0; i < names.size(); ++i) {
        const QImage small(dir.filePath(names[i]));
        // Columns 4 to 7. A 16-pixel glyph sits centred in each 32-pixel half: 8 + 16 + 8.
        const QPoint at(8 + (4 + i) * cell, 8);
        p.fillRect(QRect(at, QSize(32, 64)), QColor(250, 250, 250));
        p.fillRect(QRect(at + QPoint(32, 0), QSize(32, 64)), QColor(48, 50, 56));
        p.drawImage(at + QPoint(8, 24), small);
        p.drawImage(at + QPoint(40, 24), small);
    }

    for (int frame = 0; frame < 11; ++frame)
        onTile(strip.copy(0, frame * 64, 64, 64), frame, 1);

    const int sizes[] = {16, 22, 24, 32, 48, 64};
    int x = 8;
    for (int size : sizes) {
        const QImage icon(dir.filePath(QString("icons/hicolor/%1x%1/apps/trashlet.png").arg(size)));
        p.fillRect(QRect(x, 8 + 2 * cell, size + 8, 64), QColor(250, 250, 250));
        p.fillRect(QRect(x, 8 + 2 * cell + 64, size + 8, 64), QColor(48, 50, 56));
        p.drawImage(x + 4, 8 + 2 * cell + 4, icon);
        p.drawImage(x + 4, 8 + 2 * cell + 68, icon);
        // Panel width plus an 8-pixel gap: x runs 8, 40, 78, 118, 166, 230 and leaves 310 for the
        // program icon.
        x += size + 16;
    }
    const QImage ico(dir.filePath("images/trashlet.ico"));
    p.fillRect(QRect(x, 8 + 2 * cell, 56, 64), QColor(250, 250, 250));
    p.drawImage(x + 4, 8 + 2 * cell + 4, ico);
    p.end();
    // Fast scaling repeats pixels without smoothing, so each one stays a sharp block.
    return sheet.scaled(sheet.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace artwork
