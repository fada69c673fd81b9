#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// The recycling symbol: three bent arrows chasing each other round a rounded
// triangle, each arrow folded round one corner with its head on the next side.
namespace artwork {

struct SymbolGeometry final {
    QPointF centre;           // centroid of the triangle, also the turning centre
    double radius = 29;       // centroid to a corner of the arrows' centre line
    double cornerRadius = 5;  // rounding of the centre line at each corner
    double stroke = 7.5;      // width of an arrow's shaft
    double headInner = 7.5;   // how far a head reaches towards the centre
    double headOuter = 8.0;   // how far a head reaches away from the centre
    double headLength = 9.0;
    double gap = 4.0;         // between a head's tip and the next arrow's tail
    // How far the gaps sit past the middle of each side; keeps the heads' wide
    // base away from a ball in the centre.
    double gapOffset = 3.5;
    double rotation = 0;      // degrees, clockwise on screen
};

// Outline of the three arrows as one filled path, in device coordinates.
QPainterPath symbolPath(const SymbolGeometry& geometry);

struct SymbolColours final {
    QColor top{102, 187, 72};     // fill at the top of the symbol's box
    QColor bottom{33, 128, 52};   // fill at the bottom
    QColor outline{20, 84, 32};
};

// Paints the symbol; the shading runs top to bottom on screen whatever the
// rotation, so a turn by a third looks exactly like the resting symbol.
void paintSymbol(QPainter& painter, const SymbolGeometry& geometry, const SymbolColours& colours,
                 double outlineWidth);

// A shaded ball lit from the upper left.
void paintBall(QPainter& painter, QPointF centre, double radius, QColor colour, QColor outline);

} // namespace artwork
