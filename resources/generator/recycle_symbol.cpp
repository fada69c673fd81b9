/*
 * Turns a set of measurements into an outline and then paints it. Each arrow starts as a centre
 * line, which a stroker widens into a shaft before a triangular head is united with it; symbolPath
 * gathers the three arrows and turns them about the centre for paintSymbol to fill. Both paint
 * functions restore the painter's state before returning.
 */
#include "resources/generator/recycle_symbol.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <array>
#include <cmath>
#include <numbers>

namespace artwork {
namespace {

QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return v / length;
}

// Normal of a side pointing away from the centroid, for corners in clockwise order.
QPointF outwardNormal(QPointF direction)
{
    return {direction.y(), -direction.x()};
}

QPainterPath arrowAroundCorner(const SymbolGeometry& g, const std::array<QPointF, 3>& corners,
                               int k)
{
    const QPointF previous = corners[(k + 2) % 3];
    const QPointF corner = corners[k];
    const QPointF next = corners[(k + 1) % 3];
    const QPointF in = unit(corner - previous);
    const QPointF out = unit(next - corner);

    // Sides meeting at 60 degrees touch a circle of radius r at r * sqrt(3) from the corner, and
    // its centre lies 2r from the corner. Radius 29 with rounding 5 gives 8.66 along the side and
    // an arc centre 19 from the centroid.
    const double tangentDistance = g.cornerRadius * std::numbers::sqrt3;
    const QPointF tangentIn = corner - in * tangentDistance;
    const QPointF tangentOut = corner + out * tangentDistance;
    const QPointF arcCentre = g.centre + (corner - g.centre) * ((g.radius - 2 * g.cornerRadius) / g.radius);

    // Tail and tip lie on different sides, each measured from its middle. With the defaults a tip
    // ends 1.5 past the middle and the next arrow's tail starts 5.5 past it, which leaves the gap
    // of 4.
    const QPointF tail = (previous + corner) / 2 + in * (g.gapOffset + g.gap / 2);
    const QPointF tip = (corner + next) / 2 + out * (g.gapOffset - g.gap / 2);
    const QPointF headBase = tip - out * g.headLength;

    QPainterPath centreLine(tail);
    centreLine.lineTo(tangentIn);
    const double startAngle = std::atan2(tangentIn.y() - arcCentre.y(), tangentIn.x() - arcCentre.x());
    constexpr int arcSteps = 24;
    for (int i = 1; i <= arcSteps; ++i) {
        // Each corner turns the line by 120 degrees, clockwise on screen.
        const double angle = startAngle + (2 * std::numbers::pi / 3) * i / arcSteps;
        centreLine.lineTo(arcCentre + g.cornerRadius * QPointF(std::cos(angle), std::sin(angle)));
    }
    // The shaft runs a little into the head so that the union has no seam.
    centreLine.lineTo(headBase + out * 0.5);

    QPainterPathStroker stroker;
    stroker.setWidth(g.stroke);
    // A flat cap ends the shaft exactly at the tail; a square one would add half the stroke, 3.75,
    // and nearly close the gap.
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath arrow = stroker.createStroke(centreLine);

    const QPointF normal = outwardNormal(out);
    QPainterPath head;
    head.addPolygon(QPolygonF{headBase + normal * g.headOuter, tip, headBase - normal * g.headInner,
                              headBase + normal * g.headOuter});
    head.closeSubpath();
    return arrow.united(head).simplified();
}

} // namespace

QPainterPath symbolPath(const SymbolGeometry& g)
{
    std::array<QPointF, 3> corners;
    for (int k = 0; k < 3; ++k) {
        const double angle = (-90.0 + 120.0 * k) * std::numbers::pi / 180.0;
        corners[k] = g.centre + g.radius * QPointF(std::cos(angle), std::sin(angle));
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int k = 0; k < 3; ++k)
        path.addPath(arrowAroundCorner(g, corners, k));

    QTransform turn;
    // A point goes through these calls in reverse: centre to the origin, turn, then back.
    turn.translate(g.centre.x(), g.centre.y());
    turn.rotate(g.rotation);
    turn.translate(-g.centre.x(), -g.centre.y());
    return turn.map(path);
}

void paintSymbol(QPainter& painter, const SymbolGeometry& g, const SymbolColours& colours,
                 double outlineWidth)
{
    const QPainterPath path = symbolPath(g);
    // The shading is fixed to the screen over the whole turning circle.
    const double reach = g.radius + g.stroke / 2;
    // The lower end is nearer because the resting triangle is shallower below its centre: the
    // bottom head reaches 14.5 + 8 = 22.5 down, and the shade ends at 0.7 * 32.75 = 22.9.
    QLinearGradient shade(g.centre - QPointF(0, reach), g.centre + QPointF(0, reach * 0.7));
    shade.setColorAt(0, colours.top);
    shade.setColorAt(1, colours.bottom);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(shade);
    // A QPen of width 0 still draws a one-pixel line, so leaving out the outline takes NoPen.
    if (outlineWidth > 0) {
        QPen pen(colours.outline, outlineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawPath(path);
    painter.restore();
}

void paintBall(QPainter& painter, QPointF centre, double radius, QColor colour, QColor outline)
{
    // For radius 10 the light sits 3.5 left and 4 up, and the darkest colour is reached 13 away
    // from it, before the far rim at 15.3.
    QRadialGradient light(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.3,
                          centre - QPointF(radius * 0.35, radius * 0.4));
    light.setColorAt(0, colour.lighter(165));
    light.setColorAt(0.45, colour);
    light.setColorAt(1, colour.darker(135));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(light);
    painter.setPen(QPen(outline, radius > 3 ? 1.0 : 0.6));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

} // namespace artwork
