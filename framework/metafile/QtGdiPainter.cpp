/*
 * Draws metafile calls with QPainter on a picture-sized surface. State calls write to `s_`, which
 * SaveDC and RestoreDC stack as a whole. Outlines are built in logical units and go to DrawShape,
 * which takes the mapping from Transform, charges the budget, updates the painter's clip and
 * paints. Between BeginPath and EndPath they collect in `path_` instead, until DrawPath consumes
 * it. Clip and path are held in picture pixels, so a later change of mapping does not move them,
 * and whatever changes the clip must set `clipDirty_`.
 */
#include "framework/metafile/QtGdiPainter.h"

#include "framework/ColorRef.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace metafile {
namespace {

// Saves past this depth are dropped without an error, which bounds the memory the stack can take.
constexpr std::size_t kMaxSavedStates = 4096;
constexpr std::size_t kMaxClipRects = 4096;
// The drawing budget is counted in picture pixels and lies between 67,108,864 and 536,870,912.
constexpr double kMinBudget = double(1 << 26);
constexpr double kMaxBudget = double(1 << 29);
constexpr double kMaxFontPixels = 4.0 * kMaxPictureSide;
constexpr int kDefaultFontPixels = 12;

QColor ToColor(ColorRef c) { return ColorFromBgr(c); }

QPointF ToPointF(Point p) { return QPointF(p.x, p.y); }

// A record may name the corners in either order: left 50 and right 10 become a rectangle from 10
// to 50.
QRectF ToRectF(const Rect& r)
{
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
}

QPainterPath OpenPath(std::span<const Point> points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(ToPointF(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(ToPointF(points[i]));
    return path;
}

// The path from `from` through the Bézier segments of `points` (three points each).
void AddBeziers(QPainterPath& path, std::span<const Point> points)
{
    // Only whole groups of three are used: with 7 points `i` takes 0 and 3 and the seventh is
    // dropped. Adding to `i` rather than subtracting from the size avoids unsigned wrap-around for
    // fewer than three points.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        path.cubicTo(ToPointF(points[i]), ToPointF(points[i + 1]), ToPointF(points[i + 2]));
}

// The angle of `p` as Qt's arc functions measure it on the ellipse in `box`:
// GDI names the ends by points on rays from the centre.
double ArcAngle(const QRectF& box, Point p)
{
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // Dividing by the radii turns the ellipse into a circle, and y is negated because it grows
    // downwards while Qt counts angles counter-clockwise. In a box of 200 by 100 at the origin,
    // the point (100, 0) gives atan2(1, 0), which is 90 degrees. Both radii must be above zero;
    // Arc checks that first.
    return std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx) * 180 / std::numbers::pi;
}

}  // namespace

QtGdiPainter::QtGdiPainter(QPainter& painter, const PictureInfo& info, Kind kind)
    : painter_(painter), info_(info), kind_(kind), picture_(0, 0, info.width, info.height)
{
    // The budget allows about 64 full coverings of the picture within the limits. A 2000 by 2000
    // picture gets 256,000,000; at 1000 by 1000 the product is 64,000,000 and the minimum applies;
    // at 4096 by 4096 the maximum leaves 32 coverings.
    budget_ = std::clamp(64.0 * info.width * info.height, kMinBudget, kMaxBudget);
    if (kind_ == Kind::Wmf) {
        // A WMF starts with the header's rectangle as its window, so shapes drawn before any
        // window record still land on the picture.
        s_.windowOrg = QPointF(info.left, info.top);
        s_.windowExt = QPointF(info.extentX, info.extentY);
    }
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// ---- mapping ----

QTransform QtGdiPainter::DeviceToPicture() const
{
    // Moves the header's rectangle onto the picture. With left 100, extent 400 and a picture 200
    // wide, sx is 0.5, so device x 100 goes to 0 and 500 goes to 200.
    const double sx = info_.extentX != 0 ? info_.width / info_.extentX : 1;
    const double sy = info_.extentY != 0 ? info_.height / info_.extentY : 1;
    return QTransform(sx, 0, 0, sy, -info_.left * sx, -info_.top * sy);
}

// The mapping from logical units to picture pixels, worked out afresh from `s_` on each call, so
// no cached matrix has to be kept in step with the setters. The result can still be unusable, so
// callers pass it to Usable before drawing.
QTransform QtGdiPainter::Transform() const
{
    const auto safe = [](double v) { return v == 0 ? 1.0 : v; };
    if (kind_ == Kind::Wmf) {
        // The window fills the picture; a WMF's viewport belongs to the device
        // it was recorded on and is not used.
        double sx = info_.width / safe(s_.windowExt.x());
        double sy = info_.height / safe(s_.windowExt.y());
        double ox = 0, oy = 0;
        if (s_.mapMode == MM_ISOTROPIC) {
            // Isotropic mapping takes the smaller scale for both axes and centres the window. A
            // 200 by 100 window on a 100 by 100 picture has scales 0.5 and 1, so m is 0.5, ox is 0
            // and oy is (100 - 50) / 2 = 25.
            const double m = std::min(std::abs(sx), std::abs(sy));
            ox = (info_.width - m * std::abs(s_.windowExt.x())) / 2;
            oy = (info_.height - m * std::abs(s_.windowExt.y())) / 2;
            // A negative extent means a reversed axis; copying the sign keeps that direction while
            // the size changes.
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        // The translation makes the window origin land on (ox, oy), whatever the signs of the
        // scales.
        return QTransform(sx, 0, 0, sy, ox - s_.windowOrg.x() * sx, oy - s_.windowOrg.y() * sy);
    }
    double sx = 1, sy = 1;
    const double mmX = info_.devicePixelsPerMmX, mmY = info_.devicePixelsPerMmY;
    // The metric and English modes have fixed unit sizes and a y axis that points up, hence the
    // negative sy. For MM_TWIPS at 96 pixels per inch the scale is 96 / 1440, so 15 units make one
    // pixel. MM_TEXT reaches the default and keeps one unit per device pixel.
    switch (s_.mapMode) {
    case MM_LOMETRIC: sx = mmX / 10; sy = -mmY / 10; break;
    case MM_HIMETRIC: sx = mmX / 100; sy = -mmY / 100; break;
    case MM_LOENGLISH: sx = mmX * 25.4 / 100; sy = -mmY * 25.4 / 100; break;
    case MM_HIENGLISH: sx = mmX * 25.4 / 1000; sy = -mmY * 25.4 / 1000; break;
    case MM_TWIPS: sx = mmX * 25.4 / 1440; sy = -mmY * 25.4 / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = s_.viewportExt.x() / safe(s_.windowExt.x());
        sy = s_.viewportExt.y() / safe(s_.windowExt.y());
        if (s_.mapMode == MM_ISOTROPIC) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // Sends the window origin to the viewport origin, with the scale applied around it.
    const QTransform page(sx, 0, 0, sy, s_.viewportOrg.x() - s_.windowOrg.x() * sx,
        s_.viewportOrg.y() - s_.windowOrg.y() * sy);
    // QTransform products apply from left to right: world units, then page units to device pixels,
    // then device to picture pixels. Swapping the factors would scale or shift the wrong space.
    return s_.world * page * DeviceToPicture();
}

// Guards what follows Transform: coordinates stay finite and within a sane size, and inverted() in
// MakeBrush, Text and DrawPath has a real inverse to return. Callers skip the drawing when this is
// false.
bool QtGdiPainter::Usable(const QTransform& t) const
{
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::abs(v) > 1e12)
            return false;
    return t.isInvertible();
}

void QtGdiPainter::SetMapMode(std::uint32_t mode)
{
    // Unknown modes are ignored and the previous one stays in force.
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
        s_.mapMode = mode;
}
void QtGdiPainter::SetWindowOrg(Point org) { s_.windowOrg = ToPointF(org); }
void QtGdiPainter::SetWindowExt(Point ext)
{
    // A zero extent would leave the mapping without a scale, so the old extent is kept.
    if (ext.x != 0 && ext.y != 0)
        s_.windowExt = ToPointF(ext);
}
void QtGdiPainter::SetViewportOrg(Point org) { s_.viewportOrg = ToPointF(org); }
void QtGdiPainter::SetViewportExt(Point ext)
{
    if (ext.x != 0 && ext.y != 0)
        s_.viewportExt = ToPointF(ext);
}
void QtGdiPainter::OffsetWindowOrg(Point d) { s_.windowOrg += ToPointF(d); }
void QtGdiPainter::OffsetViewportOrg(Point d) { s_.viewportOrg += ToPointF(d); }
void QtGdiPainter::ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom)
{
    // The extent is a floating-point value, so the product cannot overflow an integer, and one
    // zero among the four numbers leaves both axes unchanged.
    if (xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0)
        s_.windowExt = QPointF(s_.windowExt.x() * xNum / xDenom, s_.windowExt.y() * yNum / yDenom);
}
void QtGdiPainter::ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom)
{
    if (xNum != 0 && xDenom != 0 && yNum != 0 && yDenom != 0)
        s_.viewportExt = QPointF(s_.viewportExt.x() * xNum / xDenom, s_.viewportExt.y() * yNum / yDenom);
}
void QtGdiPainter::SetWorldTransform(const Xform& x)
{
    s_.world = QTransform(x.m11, x.m12, x.m21, x.m22, x.dx, x.dy);
}
void QtGdiPainter::ModifyWorldTransform(const Xform& x, std::uint32_t mode)
{
    const QTransform t(x.m11, x.m12, x.m21, x.m22, x.dx, x.dy);
    switch (mode) {
    case MWT_IDENTITY: s_.world.reset(); break;
    // The left factor acts first: here `t` applies to the raw coordinates, while in the
    // right-multiply case it applies to what the old transform produced.
    case MWT_LEFTMULTIPLY: s_.world = t * s_.world; break;
    case MWT_RIGHTMULTIPLY: s_.world = s_.world * t; break;
    case MWT_SET: s_.world = t; break;
    default: break;
    }
}

// ---- state ----

void QtGdiPainter::SaveDC()
{
    if (saved_.size() < kMaxSavedStates)
        saved_.push_back(s_);
}

void QtGdiPainter::RestoreDC(std::int32_t which)
{
    const auto count = static_cast<std::int64_t>(saved_.size());
    // With three saved states, -1 gives index 2, the newest, and 1 gives index 0, the oldest. The
    // 64-bit type keeps the sum and the subtraction from overflowing at the ends of the 32-bit
    // range.
    const std::int64_t keep = which < 0 ? count + which : std::int64_t{which} - 1;
    if (which == 0 || keep < 0 || keep >= count)
        return;  // no such saved state: GDI ignores the call
    s_ = saved_[static_cast<std::size_t>(keep)];
    // The restored state and the ones saved after it are dropped, so the same state cannot be
    // restored twice.
    saved_.resize(static_cast<std::size_t>(keep));
    // The clip is part of the restored state, but the painter still has the one set before.
    clipDirty_ = true;
}

void QtGdiPainter::IntersectClipRect(const Rect& rect)
{
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    // The rectangle is mapped as a polygon, since a rotating or shearing world transform does not
    // leave it a rectangle.
    const QRegion r(t.map(QPolygonF(ToRectF(rect))).toPolygon());
    s_.clip = s_.clipped ? s_.clip.intersected(r) : r;
    s_.clipped = true;
    clipDirty_ = true;
}

void QtGdiPainter::ExcludeClipRect(const Rect& rect)
{
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    const QRegion r(t.map(QPolygonF(ToRectF(rect))).toPolygon());
    // Without a clip the whole picture counts as visible, so there is something to subtract from.
    s_.clip = (s_.clipped ? s_.clip : QRegion(picture_)).subtracted(r);
    s_.clipped = true;
    clipDirty_ = true;
}

void QtGdiPainter::SelectClipRegion(std::uint32_t mode, std::span<const Rect> deviceRects)
{
    enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
    if (deviceRects.empty()) {
        // Any other mode with an empty list changes nothing.
        if (mode == RGN_COPY) {
            s_.clipped = false;
            clipDirty_ = true;
        }
        return;
    }
    if (deviceRects.size() > kMaxClipRects)
        return;  // left unclipped rather than spend the time
    // Region rectangles are in device units, so they skip the logical mapping. An EMF's go through
    // the frame, while a WMF's are taken as picture pixels.
    const QTransform toPicture = kind_ == Kind::Emf ? DeviceToPicture() : QTransform();
    QRegion region;
    // toAlignedRect grows each rectangle outwards to whole pixels: 1.2 to 3.5 covers 1 to 4.
    for (const Rect& r : deviceRects)
        region += toPicture.mapRect(ToRectF(r)).toAlignedRect();
    const QRegion current = s_.clipped ? s_.clip : QRegion(picture_);
    switch (mode) {
    case RGN_AND: s_.clip = current.intersected(region); break;
    case RGN_OR: s_.clip = current.united(region); break;
    case RGN_XOR: s_.clip = current.xored(region); break;
    case RGN_DIFF: s_.clip = current.subtracted(region); break;
    case RGN_COPY: s_.clip = region; break;
    default: return;
    }
    s_.clipped = true;
    clipDirty_ = true;
}

// Applies the clip only when it has changed, just before something is painted. It may leave the
// painter without a transform, so callers set their own afterwards.
void QtGdiPainter::PrepareClip()
{
    if (!clipDirty_)
        return;
    // setClipRegion reads its region through the current transform, and `s_.clip` is already in
    // picture pixels.
    painter_.resetTransform();
    if (s_.clipped)
        painter_.setClipRegion(s_.clip);
    else
        painter_.setClipping(false);
    clipDirty_ = false;
}

// Bounds the total work of a metafile. Callers charge before they paint, so a drawing over the
// limit stops first; the exception ends the playback and RenderMetafile reports the picture as
// invalid.
void QtGdiPainter::Charge(const QRectF& pictureBounds)
{
    const QRectF covered = pictureBounds.intersected(QRectF(picture_));
    // The extra 1 makes even shapes outside the picture use up budget. A 100 by 50 area costs
    // 5001.
    budget_ -= 1 + (covered.isValid() ? covered.width() * covered.height() : 0);
    if (budget_ < 0)
        throw FormatError("too much drawing");
}

QPen QtGdiPainter::MakePen() const
{
    const Pen& pen = s_.pen;
    const std::uint32_t style = pen.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen q(ToColor(pen.color));
    // Negative widths become 0, which Qt draws as a line one pixel wide at any scale. Other widths
    // are logical units and grow with the painter's transform.
    q.setWidthF(std::clamp(pen.width, 0, 1 << 20));
    switch (style) {
    case PS_DASH: q.setStyle(Qt::DashLine); break;
    case PS_DOT: q.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
    default: q.setCapStyle(Qt::RoundCap); break;
    }
    switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: q.setJoinStyle(Qt::MiterJoin); break;
    default: q.setJoinStyle(Qt::RoundJoin); break;
    }
    return q;
}

// `t` must be invertible. The brush carries the inverse of the mapping because the painter applies
// `t` to it as well; the two cancel out and the pattern keeps its pixel size.
QBrush QtGdiPainter::MakeBrush(const QTransform& t) const
{
    const Brush& b = s_.brush;
    switch (b.style) {
    case BS_NULL:
        return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern,
            Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The table is indexed by the hatch number, so its order is tied to the HS_ values;
        // numbers from 6 up give a solid fill.
        QBrush q(ToColor(b.color), b.hatch < 6 ? kHatches[b.hatch] : Qt::SolidPattern);
        q.setTransform(t.inverted());  // hatches are in picture pixels, as GDI draws them
        return q;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (b.pattern) {
            const QImage image(reinterpret_cast<const uchar*>(b.pattern->pixels.data()), b.pattern->width,
                b.pattern->height, b.pattern->width * 4, QImage::Format_RGB32);
            // The QImage above only wraps the pixel vector, so the brush gets a deep copy that
            // does not depend on the Brush object's lifetime.
            QBrush q(image.copy());
            q.setTransform(t.inverted());
            return q;
        }
        return QBrush(ToColor(b.color));
    default:
        return QBrush(ToColor(b.color));
    }
}

Qt::FillRule QtGdiPainter::FillRule() const
{
    // Any value other than FILL_WINDING counts as alternate filling.
    return s_.polyFillMode == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// ---- drawing ----

void QtGdiPainter::DrawShape(const QPainterPath& shape, bool fill, bool stroke)
{
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    // Inside a path nothing is painted or charged yet. The shape is mapped now, so it keeps the
    // mapping in force when it was drawn, and DrawPath pays for it later.
    if (inPath_) {
        path_.addPath(t.map(shape));
        return;
    }
    const QPen pen = stroke ? MakePen() : QPen(Qt::NoPen);
    const QBrush brush = fill ? MakeBrush(t) : QBrush(Qt::NoBrush);
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return;
    // The outline reaches beyond the shape's own bounds, so the charged area grows by the pen
    // width plus one logical unit on each side.
    const double spread = pen.style() == Qt::NoPen ? 0 : pen.widthF() + 1;
    Charge(t.mapRect(shape.boundingRect().adjusted(-spread, -spread, spread, spread)));
    PrepareClip();
    painter_.setTransform(t);
    // In opaque mode the gaps of dashed lines and hatches are filled with the background colour.
    painter_.setBackgroundMode(s_.bkMode == BK_OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(ToColor(s_.bkColor));
    painter_.setPen(pen);
    painter_.setBrush(brush);
    painter_.drawPath(shape);
}

void QtGdiPainter::AddOpenFigure(const QPainterPath& figure)
{
    // Lines drawn inside a path continue its current figure.
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    const QPainterPath mapped = t.map(figure);
    for (int i = 0; i < mapped.elementCount(); ++i) {
        const QPainterPath::Element e = mapped.elementAt(i);
        if (e.isMoveTo())
            path_.moveTo(e);
        else if (e.isLineTo())
            path_.lineTo(e);
        else if (e.type == QPainterPath::CurveToElement && i + 2 < mapped.elementCount()) {
            // QPainterPath stores a curve as three elements, the first control point followed by
            // two data elements. The index skips those two so that they are not read as points of
            // their own.
            path_.cubicTo(e, mapped.elementAt(i + 1), mapped.elementAt(i + 2));
            i += 2;
        }
    }
}

void QtGdiPainter::MoveTo(Point p)
{
    // The current position is kept in logical units and is set even when the mapping is unusable.
    s_.current = ToPointF(p);
    if (inPath_) {
        const QTransform t = Transform();
        if (Usable(t))
            path_.moveTo(t.map(s_.current));
    }
}

void QtGdiPainter::LineTo(Point p)
{
    QPainterPath line(s_.current);
    line.lineTo(ToPointF(p));
    // The position moves after the line has taken its start from it, and it moves whether or not
    // the line can be drawn.
    s_.current = ToPointF(p);
    if (inPath_)
        AddOpenFigure(line);
    else
        DrawShape(line, false, true);
}

void QtGdiPainter::Polyline(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    if (inPath_)
        AddOpenFigure(OpenPath(points));
    else
        DrawShape(OpenPath(points), false, true);
}

void QtGdiPainter::PolylineTo(std::span<const Point> points)
{
    if (points.empty())
        return;
    QPainterPath path(s_.current);
    for (const Point& p : points)
        path.lineTo(ToPointF(p));
    s_.current = ToPointF(points.back());
    if (inPath_)
        AddOpenFigure(path);
    else
        DrawShape(path, false, true);
}

void QtGdiPainter::PolyBezier(std::span<const Point> points)
{
    if (points.size() < 4)
        return;
    QPainterPath path(ToPointF(points[0]));
    AddBeziers(path, points.subspan(1));
    if (inPath_)
        AddOpenFigure(path);
    else
        DrawShape(path, false, true);
}

void QtGdiPainter::PolyBezierTo(std::span<const Point> points)
{
    if (points.size() < 3)
        return;
    QPainterPath path(s_.current);
    AddBeziers(path, points);
    // The position goes to the end of the last whole curve: with 7 points the index is 2 * 3 - 1 =
    // 5, the sixth point.
    s_.current = ToPointF(points[(points.size() / 3) * 3 - 1]);
    if (inPath_)
        AddOpenFigure(path);
    else
        DrawShape(path, false, true);
}

void QtGdiPainter::Polygon(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    QPainterPath path = OpenPath(points);
    path.closeSubpath();
    path.setFillRule(FillRule());
    DrawShape(path, true, true);
}

void QtGdiPainter::PolyPolygon(std::span<const Point> points, std::span<const std::uint32_t> counts)
{
    QPainterPath path;
    path.setFillRule(FillRule());
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        // `at` never passes the end of `points`, so the subtraction cannot wrap. With 6 points and
        // counts 3 and 4, the first polygon is kept and the second stops the loop, because 4 is
        // more than the 3 left.
        if (count > points.size() - at)
            break;
        // A count of 0 or 1 draws nothing, but its points are still stepped over so that the next
        // polygon starts at the right place.
        if (count >= 2) {
            path.addPath(OpenPath(points.subspan(at, count)));
            path.closeSubpath();
        }
        at += count;
    }
    if (!path.isEmpty())
        DrawShape(path, true, true);
}

void QtGdiPainter::PolyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts)
{
    QPainterPath path;
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at)
            break;
        if (count >= 2)
            path.addPath(OpenPath(points.subspan(at, count)));
        at += count;
    }
    if (path.isEmpty())
        return;
    if (inPath_)
        AddOpenFigure(path);
    else
        DrawShape(path, false, true);
}

void QtGdiPainter::Rectangle(const Rect& rect)
{
    QPainterPath path;
    path.addRect(ToRectF(rect));
    DrawShape(path, true, true);
}

void QtGdiPainter::RoundRect(const Rect& rect, Point corner)
{
    QPainterPath path;
    // Qt wants radii, so a corner of 20 by 10 becomes 10 and 5.
    path.addRoundedRect(ToRectF(rect), std::abs(corner.x) / 2.0, std::abs(corner.y) / 2.0);
    DrawShape(path, true, true);
}

void QtGdiPainter::Ellipse(const Rect& rect)
{
    QPainterPath path;
    path.addEllipse(ToRectF(rect));
    DrawShape(path, true, true);
}

void QtGdiPainter::Arc(ArcKind kind, const Rect& box, Point start, Point end)
{
    const QRectF r = ToRectF(box);
    // A flat box has a zero radius, which ArcAngle would divide by.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const double a1 = ArcAngle(r, start);
    const double a2 = ArcAngle(r, end);
    double sweep = a2 - a1;
    // The difference of the two angles is brought to the sign of the arc direction. From 90 to 0
    // degrees it is -90: clockwise keeps that, counter-clockwise turns it into 270. Equal angles
    // give a full turn rather than an empty arc.
    if (s_.arcDirection == AD_CLOCKWISE) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    switch (kind) {
    case ArcKind::Arc:
        path.arcMoveTo(r, a1);
        path.arcTo(r, a1, sweep);
        DrawShape(path, false, true);
        break;
    case ArcKind::ArcTo:
        path.moveTo(s_.current);
        // arcTo first draws a line from the path's position to the start of the arc, which joins
        // the arc to the current position.
        path.arcTo(r, a1, sweep);
        // The true end lies on the ellipse, while `end` may be anywhere on its ray, so the
        // position is read back from the path.
        s_.current = path.currentPosition();
        if (inPath_)
            AddOpenFigure(path);
        else
            DrawShape(path, false, true);
        break;
    case ArcKind::Chord:
        path.arcMoveTo(r, a1);
        path.arcTo(r, a1, sweep);
        path.closeSubpath();
        DrawShape(path, true, true);
        break;
    case ArcKind::Pie:
        // Starting at the centre makes arcTo add the first spoke, and closing the subpath adds the
        // second.
        path.moveTo(r.center());
        path.arcTo(r, a1, sweep);
        path.closeSubpath();
        DrawShape(path, true, true);
        break;
    }
}

void QtGdiPainter::SetPixel(Point p, ColorRef color)
{
    const QTransform t = Transform();
    if (!Usable(t) || inPath_)
        return;
    const QPointF at = t.map(ToPointF(p));
    Charge(QRectF(at, QSizeF(1, 1)));
    PrepareClip();
    painter_.resetTransform();
    // The pixel is painted without a transform, so it covers exactly one picture pixel at any
    // scale; floor picks the one that contains the mapped point.
    painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), ToColor(color));
}

namespace {

// The font of a text run at `scale` picture pixels per logical unit across
// the baseline; nothing when its glyphs would be too large to draw.
std::optional<QFont> TextFont(const Font& f, double scale)
{
    // Height 0 selects 12 picture pixels whatever the mapping; other heights scale with it.
    const double pixels = f.height == 0 ? kDefaultFontPixels : std::abs(static_cast<double>(f.height)) * scale;
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(pixels <= kMaxFontPixels))
        return std::nullopt;
    QFont font(f.faceName.empty() ? QStringLiteral("Arial")
                                  : QString::fromUtf16(f.faceName.data(), static_cast<qsizetype>(f.faceName.size())));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    if (f.height > 0) {
        // A positive height is the cell height: ascent plus descent.
        const double cell = QFontMetricsF(font).height();
        // Qt's pixel size is not the cell height, so the first size is measured and corrected in
        // proportion. For a wanted cell of 20 that measures 23, the new size is 400 / 23, rounded
        // to 17.
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * pixels / cell))));
    }
    // Weights of zero or less mean the default of 400; others are held to the 1 to 1000 that QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(f.weight > 0 ? std::clamp(f.weight, 1, 1000) : 400));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// Where each character starts along the baseline, and where the last ends:
// from the run's own advances (in logical units) when it has them, else
// from the font.
std::vector<double> GlyphPositions(const QString& text, const std::vector<std::int32_t>& dx, double xScale,
                                   const QFontMetricsF& metrics)
{
    // One entry more than there are characters, so the last one is the total width. Advances 10
    // and 12 at a scale of 2 give 0, 20 and 44.
    std::vector<double> positions(static_cast<std::size_t>(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A non-empty `dx` must have an entry for each UTF-16 unit of the text, because it is
        // indexed without a check.
        const double advance = !dx.empty() ? dx[static_cast<std::size_t>(i)] * xScale
                                           : metrics.horizontalAdvance(text.at(i));
        positions[static_cast<std::size_t>(i) + 1] = positions[static_cast<std::size_t>(i)] + advance;
    }
    return positions;
}

// The start of the baseline relative to the reference point, by the text
// alignment flags.
QPointF AlignedStart(std::uint32_t textAlign, double width, const QFontMetricsF& metrics)
{
    double x = 0, y = 0;
    // The masked field is compared as a whole: TA_CENTER includes the TA_RIGHT bit, so testing
    // single bits would confuse the two. The vertical field has the same overlap between
    // TA_BASELINE and TA_BOTTOM.
    switch (textAlign & TA_HORZ_MASK) {
    case TA_RIGHT: x = -width; break;
    case TA_CENTER: x = -width / 2; break;
    default: break;
    }
    switch (textAlign & TA_VERT_MASK) {
    case TA_BASELINE: break;
    case TA_BOTTOM: y = -metrics.descent(); break;
    // Otherwise the reference is the top of the cell, and the baseline lies one ascent below it.
    default: y = metrics.ascent(); break;
    }
    return {x, y};
}

}  // namespace

void QtGdiPainter::Text(const TextRun& run)
{
    if (inPath_ || run.text.empty())
        return;
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    // Text stays upright and undistorted whatever way the axes point: it is
    // laid out in a frame of picture pixels at the reference point, turned
    // only as far as the mapping turns the x axis. (A sheared or stretched
    // frame would also make Qt rasterise glyphs of unbounded size.)
    const double det = t.m11() * t.m22() - t.m12() * t.m21();
    const double xScale = std::hypot(t.m11(), t.m12());  // picture pixels per logical unit along x
    // Both values are divisors or sizes further on; a collapsed axis leaves no direction or height
    // for text.
    if (!(xScale > 1e-9) || !(std::abs(det) > 1e-12))
        return;
    // The area factor divided by the x scale is the height factor, even under shear. Scales of 2
    // and 3 give 6 / 2 = 3.
    const double scale = std::abs(det) / xScale;  // across the baseline
    double angle = std::atan2(t.m12(), t.m11()) * 180 / std::numbers::pi;
    // With only x mirrored the angle is 180 and becomes 0. With only y mirrored it is 0 already
    // and stays.
    if (det < 0 && std::abs(angle) > 90)
        angle -= std::copysign(180.0, angle);  // a mirrored x axis: keep the glyphs upright
    const bool updateCp = (s_.textAlign & TA_UPDATECP) != 0;
    const QPointF reference = updateCp ? s_.current : ToPointF(run.reference);
    const QPointF origin = t.map(reference);
    // The frame turns first and then moves to the reference point. Escapement is in tenths of a
    // degree counter-clockwise, while rotate() turns clockwise on a y axis that points down, so it
    // is subtracted: 900 turns the text by -90 degrees.
    const QTransform frame = QTransform().rotate(angle - s_.font.escapement / 10.0)
        * QTransform::fromTranslate(origin.x(), origin.y());

    const std::optional<QFont> font = TextFont(s_.font, scale);
    if (!font)
        return;
    const QFontMetricsF metrics(*font);

    const QString text = QString::fromUtf16(run.text.data(), static_cast<qsizetype>(run.text.size()));
    const bool perChar = !run.dx.empty();
    const std::vector<double> positions = GlyphPositions(text, run.dx, xScale, metrics);
    const double width = perChar ? positions.back() : metrics.horizontalAdvance(text);
    const QPointF start = AlignedStart(s_.textAlign, width, metrics);
    const double x = start.x(), y = start.y();
    const QRectF box(x, y - metrics.ascent(), width, metrics.height());
    const QRectF covered = frame.mapRect(box);
    // Charging before the visibility test makes text outside the picture count too.
    Charge(covered);
    if (!covered.intersects(QRectF(picture_)) && !(run.rect && (run.options & ETO_OPAQUE)))
        return;  // nothing of it lands on the picture

    // The clip has to be applied before save(). Applied after it, restore() would take it away
    // again while `clipDirty_` already says it is in place.
    PrepareClip();
    painter_.save();
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (run.rect) {
        // The run's rectangle is in logical units, unlike the text frame. A clip set here stays
        // where it is when the transform changes below.
        painter_.setTransform(t);
        if (run.options & ETO_OPAQUE)
            painter_.fillRect(ToRectF(*run.rect), ToColor(s_.bkColor));
        if (run.options & ETO_CLIPPED)
            painter_.setClipRect(ToRectF(*run.rect), Qt::IntersectClip);
    }
    painter_.setTransform(frame);
    // The background is filled behind the text only when the run's opaque rectangle has not been
    // filled already.
    if (s_.bkMode == BK_OPAQUE && !(run.options & ETO_OPAQUE))
        painter_.fillRect(box, ToColor(s_.bkColor));
    painter_.setFont(*font);
    painter_.setPen(ToColor(s_.textColor));
    if (perChar) {
        for (qsizetype i = 0; i < text.size(); ++i)
            painter_.drawText(QPointF(x + positions[static_cast<std::size_t>(i)], y), QString(text.at(i)));
    } else {
        painter_.drawText(QPointF(x, y), text);
    }
    painter_.restore();
    if (updateCp) {
        // The end of the baseline is taken back to logical units so that the next run can start
        // there; the position keeps the y of the reference point.
        const QPointF end = frame.map(QPointF(x + width, y));
        bool invertible = false;
        const QPointF logical = t.inverted(&invertible).map(end);
        if (invertible)
            s_.current = QPointF(logical.x(), reference.y());
    }
}

void QtGdiPainter::DrawBlit(const Blit& blit)
{
    if (inPath_)
        return;
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    // Not normalized: right before left gives a negative width, which mirrors the bitmap further
    // down.
    const QRectF dest(QPointF(blit.dest.left, blit.dest.top), QPointF(blit.dest.right, blit.dest.bottom));
    if (dest.width() == 0 || dest.height() == 0)
        return;
    Charge(t.mapRect(dest.normalized()));
    PrepareClip();

    if (!blit.bitmap) {
        QBrush brush;
        switch (blit.rop) {
        case ROP_PATCOPY: brush = MakeBrush(t); break;
        case ROP_BLACKNESS: brush = QBrush(Qt::black); break;
        case ROP_WHITENESS: brush = QBrush(Qt::white); break;
        // Leaving here paints nothing, although the area has been charged.
        default: return;  // raster operations that read the destination are not drawn
        }
        painter_.setTransform(t);
        painter_.fillRect(dest.normalized(), brush);
        return;
    }

    const Bitmap& bitmap = *blit.bitmap;
    // The source size divides the destination size below, so it must not be zero.
    if (blit.srcWidth == 0 || blit.srcHeight == 0)
        return;
    // A working copy, because the blit is const and the alpha bits are rewritten. It must also
    // outlive `image`, which wraps this memory without copying it.
    std::vector<std::uint32_t> pixels = bitmap.pixels;
    QImage::Format format = QImage::Format_RGB32;
    if (blit.alphaBlend) {
        // AlphaBlend takes premultiplied pixels; keep each channel within its alpha.
        for (auto& px : pixels) {
            const std::uint32_t a = px >> 24;
            // Premultiplied formats need each colour to be at most its alpha: 0x80FF4020 becomes
            // 0x80804020.
            const std::uint32_t r = std::min((px >> 16) & 0xFF, a), g = std::min((px >> 8) & 0xFF, a),
                                b = std::min(px & 0xFF, a);
            px = (a << 24) | (r << 16) | (g << 8) | b;
        }
        format = QImage::Format_ARGB32_Premultiplied;
    } else {
        // The fourth byte carries no opacity in this case, and Format_RGB32 expects it to be 0xFF.
        for (auto& px : pixels)
            px |= 0xFF000000u;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), bitmap.width, bitmap.height,
        bitmap.width * 4, format);
    // Source rows of a bottom-up bitmap count from its bottom edge.
    const double srcY = bitmap.bottomUp ? double(bitmap.height) - blit.srcY - blit.srcHeight : blit.srcY;
    // Stored row 10 with 20 rows in a bottom-up bitmap of height 100 starts at 100 - 10 - 20 = 70
    // in the top-first pixels.
    const QRectF source(blit.srcX, srcY, blit.srcWidth, blit.srcHeight);
    // Maps the source rectangle onto the destination. A source from 0 to 50 and a destination from
    // 200 to 100 give a factor of -2 and an offset of 200, so 0 goes to 200 and 50 to 100, which
    // is a mirrored copy.
    const QTransform place(dest.width() / source.width(), 0, 0, dest.height() / source.height(),
        dest.left() - source.left() * dest.width() / source.width(),
        dest.top() - source.top() * dest.height() / source.height());
    painter_.save();
    painter_.setTransform(place * t);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, s_.stretchMode == STRETCH_HALFTONE);
    painter_.setOpacity(blit.constantAlpha / 255.0);
    // The same rectangle serves as target and source because `place` does all the scaling and
    // mirroring.
    painter_.drawImage(source.normalized(), image, source.normalized());
    painter_.restore();
}

// ---- paths ----

void QtGdiPainter::BeginPath()
{
    inPath_ = true;
    // A new path discards whatever an earlier one left unused.
    path_ = QPainterPath();
}

// The collected path stays in `path_`; DrawPath accepts it only once this flag is off.
void QtGdiPainter::EndPath() { inPath_ = false; }

void QtGdiPainter::AbortPath()
{
    inPath_ = false;
    path_ = QPainterPath();
}

void QtGdiPainter::CloseFigure()
{
    if (inPath_)
        path_.closeSubpath();
}

void QtGdiPainter::DrawPath(bool fill, bool stroke)
{
    if (inPath_ || path_.isEmpty())
        return;
    // The path is taken out before the mapping is checked, so it is used up even when nothing can
    // be drawn.
    QPainterPath path = std::move(path_);
    path_ = QPainterPath();
    const QTransform t = Transform();
    if (!Usable(t))
        return;
    path.setFillRule(FillRule());
    const QPen pen = stroke ? MakePen() : QPen(Qt::NoPen);
    const QBrush brush = fill ? MakeBrush(t) : QBrush(Qt::NoBrush);
    const double spread = pen.style() == Qt::NoPen ? 0 : pen.widthF() + 1;
    const QRectF bounds = path.boundingRect();
    Charge(bounds.adjusted(-spread, -spread, spread, spread));
    PrepareClip();
    // The path is kept in picture pixels; the pen's width is in logical units.
    painter_.setTransform(t);
    painter_.setPen(pen);
    painter_.setBrush(brush);
    // The path goes back to logical units because the painter applies `t` again. The two cancel
    // for the outline, and only the pen feels the scale.
    painter_.drawPath(t.inverted().map(path));
}

void QtGdiPainter::FillPath() { DrawPath(true, false); }
void QtGdiPainter::StrokePath() { DrawPath(false, true); }
void QtGdiPainter::StrokeAndFillPath() { DrawPath(true, true); }

}  // namespace metafile
