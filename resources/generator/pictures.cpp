#include "resources/generator/pictures.h"

#include "resources/generator/palette_quantizer.h"
#include "resources/generator/recycle_symbol.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace artwork {
namespace {

// The tile's face runs from (187,187,198) to (112,112,127); edges are blended
// against its middle so no fringe shows once the background is keyed out.
constexpr QRgb kTileMid = 0xff9696a2;
// Coverage below this is background; above it the pixel is drawn.
constexpr int kCoverageThreshold = 96;

const QColor kGreenBall{76, 217, 40};
const QColor kGreenBallOutline{22, 90, 20};
const QColor kRedBall{232, 44, 36};
const QColor kRedBallOutline{110, 14, 10};
// Without an outline small symbols need a darker fill to stand out.
const SymbolColours kSmallColours{QColor(64, 170, 60), QColor(22, 110, 40), QColor(20, 84, 32)};

SymbolGeometry tileGeometry(double rotation)
{
    SymbolGeometry g;
    g.centre = QPointF(32, 34);
    g.rotation = rotation;
    return g;
}

// Geometry for a square icon of `size`: the tile's symbol scaled to fill it,
// with thicker strokes at small sizes so the arrows stay readable.
SymbolGeometry iconGeometry(double size)
{
    const double k = size / 64.0;
    SymbolGeometry g;
    g.radius = 30.5 * k;
    g.cornerRadius = 5.5 * k;
    g.stroke = 8.0 * k;
    g.headInner = 8.0 * k;
    g.headOuter = 8.5 * k;
    g.headLength = 10.0 * k;
    g.gap = 4.5 * k;
    g.gapOffset = 3.5 * k;
    if (size <= 24) {
        // Few pixels: slimmer shafts, wide heads and clear gaps keep three
        // separate arrows instead of a green ring.
        const double u = size / 16.0;
        g.radius = 7.8 * u;
        g.cornerRadius = 1.3 * u;
        g.stroke = 2.1 * u;
        g.headInner = 2.3 * u;
        g.headOuter = 2.6 * u;
        g.headLength = 3.2 * u;
        g.gap = 1.5 * u;
        g.gapOffset = 0.9 * u;
    }
    // Centre the symbol's box: it reaches further above the centroid than below.
    const double above = g.radius - g.cornerRadius + g.stroke / 2;
    const double below = g.radius / 2 + g.headOuter;
    g.centre = QPointF(size / 2.0, size / 2.0 + (above - below) / 2);
    return g;
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Opaque picture: covered pixels blended over the tile's middle colour, the
// rest `background`. Drawn pixels never take the background's exact value.
QImage keyed(const QImage& drawn, QRgb background, QList<QRgb> forbidden)
{
    const QImage source = drawn.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_RGB32);
    forbidden.push_back(background);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb c = source.pixel(x, y);
            const int a = qAlpha(c);
            if (a < kCoverageThreshold) {
                out.setPixel(x, y, background);
                continue;
            }
            auto blend = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
            QRgb result = qRgb(blend(qRed(c), qRed(kTileMid)), blend(qGreen(c), qGreen(kTileMid)),
                               blend(qBlue(c), qBlue(kTileMid)));
            while (forbidden.contains(result))
                result = qRgb(qRed(result) + 1, qGreen(result), qBlue(result));
            out.setPixel(x, y, result);
        }
    }
    return out;
}

void drawBinSymbol(QPainter& painter, double rotation, Ball ball)
{
    const SymbolGeometry g = tileGeometry(rotation);
    paintSymbol(painter, g, SymbolColours{}, 1.0);
    if (ball == Ball::Green)
        paintBall(painter, g.centre, 6.0, kGreenBall, kGreenBallOutline);
    else if (ball == Ball::Red)
        paintBall(painter, g.centre, 6.0, kRedBall, kRedBallOutline);
}

QBitArray opaqueMask(const QImage& drawn)
{
    const QImage source = drawn.convertToFormat(QImage::Format_ARGB32);
    QBitArray mask(source.width() * source.height());
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            mask.setBit(y * source.width() + x, qAlpha(source.pixel(x, y)) >= 128);
    return mask;
}

// A masked palette icon: pixels at least half covered are drawn, blended over
// a neutral grey so their edges suit light and dark panels alike.
IconImage maskedIcon(const QImage& drawn, int paletteSize, int bitsPerPixel)
{
    IconImage icon;
    icon.opaque = opaqueMask(drawn);
    QImage solid(drawn.size(), QImage::Format_RGB32);
    solid.fill(QColor(128, 128, 128));
    {
        QPainter painter(&solid);
        painter.drawImage(0, 0, drawn);
    }
    // Uncovered pixels take black, palette entry 0, as the mask-and-xor drawing expects.
    for (int y = 0; y < solid.height(); ++y)
        for (int x = 0; x < solid.width(); ++x)
            if (!icon.opaque.testBit(y * solid.width() + x))
                solid.setPixel(x, y, qRgb(0, 0, 0));
    icon.indexed = quantize(solid, {qRgb(0, 0, 0)}, paletteSize);
    icon.bitsPerPixel = bitsPerPixel;
    return icon;
}

QString svgPath(const QPainterPath& path)
{
    QString d;
    QTextStream out(&d);
    out.setRealNumberPrecision(4);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0)
                out << "Z";
            out << "M" << e.x << "," << e.y;
        } else if (e.isLineTo()) {
            out << "L" << e.x << "," << e.y;
        } else if (e.isCurveTo()) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            out << "C" << e.x << "," << e.y << " " << c2.x << "," << c2.y << " " << end.x << ","
                << end.y;
            i += 2;
        }
    }
    out << "Z";
    return d;
}

} // namespace

QImage binPicture(Ball ball, QRgb teal, int scale)
{
    QImage drawn = transparentImage(64 * scale, 64 * scale);
    QPainter painter(&drawn);
    painter.scale(scale, scale);
    drawBinSymbol(painter, 0, ball);
    painter.end();
    return quantize(keyed(drawn, teal, {kTeal, kTealFuller}), {teal}, 256);
}

QImage animationStrip(int scale)
{
    // Poses 1 to 4 turn the symbol by a quarter, half, three quarters and all
    // of a third of a full turn; the last looks like the symbol at rest. Each
    // pose is drawn once, so repeated frames are identical.
    constexpr int order[kFrames] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3};
    QImage poses[4];
    for (int pose = 0; pose < 4; ++pose) {
        poses[pose] = transparentImage(64 * scale, 64 * scale);
        QPainter painter(&poses[pose]);
        painter.scale(scale, scale);
        drawBinSymbol(painter, 30.0 * (pose + 1), Ball::Green);
    }
    QImage drawn = transparentImage(64 * scale, 64 * scale * kFrames);
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int frame = 0; frame < kFrames; ++frame)
        painter.drawImage(0, 64 * scale * frame, poses[order[frame] - 1]);
    painter.end();
    return quantize(keyed(drawn, kTeal, {kTeal, kTealFuller}), {kTeal}, 256);
}

QImage tilePicture(int scale)
{
    const int size = 64 * scale;
    QImage tile(size, size, QImage::Format_RGB888);
    const QColor light(187, 187, 198), dark(112, 112, 127);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The face spans (2,2) to (61,61) and shades along the diagonal,
            // sampled at the middle of each (smaller) pixel.
            const double lx = (x + 0.5) / scale - 0.5, ly = (y + 0.5) / scale - 0.5;
            const double t = std::clamp(((lx - 2) + (ly - 2)) / 118.0, 0.0, 1.0);
            auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            tile.setPixelColor(x, y, QColor(mix(light.red(), dark.red()), mix(light.green(), dark.green()),
                                            mix(light.blue(), dark.blue())));
        }
    }
    // Light falls from the upper left: white bands there, a dark grey line and
    // a black outer line on the right and bottom, mitred at the corners. The
    // lines keep their widths in the program's pixels at every scale.
    auto fill = [&](int lx, int ly, QColor colour) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                tile.setPixelColor(lx * scale + dx, ly * scale + dy, colour);
    };
    for (int i = 0; i < 64; ++i) {
        for (int band = 0; band < 2; ++band) {
            if (i < 63 - band) {
                fill(i, band, Qt::white);
                fill(band, i, Qt::white);
            }
        }
        if (i >= 1 && i <= 62) {
            fill(62, i, QColor(128, 128, 128));
            fill(i, 62, QColor(128, 128, 128));
        }
        fill(63, i, Qt::black);
        fill(i, 63, Qt::black);
    }
    return tile;
}

QImage glyphOpen(int scale)
{
    QImage image = transparentImage(16 * scale, 16 * scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(150, 98, 8);
    // The folder's back with its tab.
    QPainterPath back;
    back.moveTo(1.5, 14.5);
    back.lineTo(1.5, 6.5);
    back.lineTo(5.5, 6.5);
    back.lineTo(6.5, 7.5);
    back.lineTo(11.5, 7.5);
    back.lineTo(11.5, 14.5);
    back.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(226, 168, 30));
    p.drawPath(back);
    // The open front flap, tilted forward.
    QLinearGradient front(0, 9, 0, 15);
    front.setColorAt(0, QColor(255, 222, 89));
    front.setColorAt(1, QColor(247, 190, 40));
    QPainterPath flap;
    flap.moveTo(1.5, 14.5);
    flap.lineTo(4.0, 9.5);
    flap.lineTo(15.0, 9.5);
    flap.lineTo(12.0, 14.5);
    flap.closeSubpath();
    p.setBrush(front);
    p.drawPath(flap);
    // A curved arrow rising from the folder and bending down to its right.
    QPen arrowPen(QColor(28, 110, 40), 1.6);
    arrowPen.setCapStyle(Qt::FlatCap);
    p.setPen(arrowPen);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(5.0, 6.0);
    arc.cubicTo(5.0, 1.5, 11.0, 0.5, 12.6, 3.4);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 110, 40));
    p.drawPolygon(QPolygonF{QPointF(10.2, 3.6), QPointF(15.4, 2.6), QPointF(13.6, 7.4)});
    p.end();
    return image;
}

QImage glyphClear(int scale)
{
    QImage image = transparentImage(16 * scale, 16 * scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 2.2);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    p.end();
    return image;
}

QImage glyphEmpty(int scale)
{
    return appIconPicture(16, scale);
}

QImage appIconPicture(int size, int scale)
{
    QImage image = transparentImage(size * scale, size * scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // Below 32 pixels an outline would swallow the shafts.
    const double outline = size < 32 ? 0.0 : std::max(1.0, size / 64.0);
    paintSymbol(painter, iconGeometry(size), size < 32 ? kSmallColours : SymbolColours{}, outline);
    painter.end();
    return image;
}

IconImage appIconImage(int size)
{
    return maskedIcon(appIconPicture(size), 256, 8);
}

QImage trayPicture(int size, int scale)
{
    QImage image = appIconPicture(size, scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    const SymbolGeometry g = iconGeometry(size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGreenBall);
    // Snapped to whole pixels: a crisp dot (2 x 2 at 16 pixels) in the widest
    // part of the hollow.
    const double radius = 1.2 * size / 16.0;
    painter.drawEllipse(QPointF(std::round(g.centre.x()), std::ceil(g.centre.y())), radius, radius);
    painter.end();
    return image;
}

IconImage trayIconImage(int scale)
{
    return maskedIcon(trayPicture(16, scale), 16, 4);
}

QString appIconSvg()
{
    const SymbolGeometry g = iconGeometry(64);
    const SymbolColours colours;
    const double reach = g.radius + g.stroke / 2;
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"shade\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
        << g.centre.y() - reach << "\" x2=\"0\" y2=\"" << g.centre.y() + reach * 0.7 << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << colours.top.name() << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << colours.bottom.name() << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <path fill=\"url(#shade)\" stroke=\"" << colours.outline.name()
        << "\" stroke-width=\"1\" stroke-linejoin=\"round\" d=\"" << svgPath(symbolPath(g)) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

} // namespace artwork
