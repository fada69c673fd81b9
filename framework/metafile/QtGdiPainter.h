#pragma once

#include "framework/metafile/GdiSink.h"
#include "framework/metafile/MetafileReader.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <vector>

namespace metafile {

// Plays metafile records onto a QPainter whose device is the picture at its
// own size (see PictureInfo). Keeps the device context's state (mapping,
// selected objects, colours, modes, clip, current position, path) and its
// SaveDC stack. Drawing is aliased like GDI's; text is antialiased.
//
// Work is bounded: every drawing call is charged the part of the picture it
// covers, and a metafile that paints the picture more than a few thousand
// times over raises FormatError.
class QtGdiPainter final : public GdiSink {
public:
    enum class Kind { Wmf, Emf };

    QtGdiPainter(QPainter& painter, const PictureInfo& info, Kind kind);

    void SetMapMode(std::uint32_t mode) override;
    void SetWindowOrg(Point org) override;
    void SetWindowExt(Point ext) override;
    void SetViewportOrg(Point org) override;
    void SetViewportExt(Point ext) override;
    void OffsetWindowOrg(Point delta) override;
    void OffsetViewportOrg(Point delta) override;
    void ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) override;
    void ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) override;
    void SetWorldTransform(const Xform& xform) override;
    void ModifyWorldTransform(const Xform& xform, std::uint32_t mode) override;

    void SaveDC() override;
    void RestoreDC(std::int32_t which) override;
    void SetBkMode(std::uint32_t mode) override { s_.bkMode = mode; }
    void SetBkColor(ColorRef color) override { s_.bkColor = color; }
    void SetTextColor(ColorRef color) override { s_.textColor = color; }
    void SetTextAlign(std::uint32_t align) override { s_.textAlign = align; }
    void SetPolyFillMode(std::uint32_t mode) override { s_.polyFillMode = mode; }
    void SetStretchBltMode(std::uint32_t mode) override { s_.stretchMode = mode; }
    void SetArcDirection(std::uint32_t direction) override { s_.arcDirection = direction; }
    void SelectPen(const Pen& pen) override { s_.pen = pen; }
    void SelectBrush(const Brush& brush) override { s_.brush = brush; }
    void SelectFont(const Font& font) override { s_.font = font; }
    void IntersectClipRect(const Rect& rect) override;
    void ExcludeClipRect(const Rect& rect) override;
    void SelectClipRegion(std::uint32_t mode, std::span<const Rect> deviceRects) override;

    void MoveTo(Point p) override;
    void LineTo(Point p) override;
    void Polyline(std::span<const Point> points) override;
    void PolylineTo(std::span<const Point> points) override;
    void PolyBezier(std::span<const Point> points) override;
    void PolyBezierTo(std::span<const Point> points) override;
    void Polygon(std::span<const Point> points) override;
    void PolyPolygon(std::span<const Point> points, std::span<const std::uint32_t> counts) override;
    void PolyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts) override;
    void Rectangle(const Rect& rect) override;
    void RoundRect(const Rect& rect, Point corner) override;
    void Ellipse(const Rect& rect) override;
    void Arc(ArcKind kind, const Rect& box, Point start, Point end) override;
    void SetPixel(Point p, ColorRef color) override;
    void Text(const TextRun& run) override;
    void DrawBlit(const Blit& blit) override;

    void BeginPath() override;
    void EndPath() override;
    void AbortPath() override;
    void CloseFigure() override;
    void FillPath() override;
    void StrokePath() override;
    void StrokeAndFillPath() override;

private:
    struct State {
        std::uint32_t mapMode = MM_TEXT;
        QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
        QTransform world;
        Pen pen;
        Brush brush;
        Font font;
        ColorRef bkColor = 0xFFFFFF;
        ColorRef textColor = 0x000000;
        std::uint32_t bkMode = BK_OPAQUE;
        std::uint32_t textAlign = 0;
        std::uint32_t polyFillMode = FILL_ALTERNATE;
        std::uint32_t stretchMode = 0;
        std::uint32_t arcDirection = AD_COUNTERCLOCKWISE;
        QPointF current{0, 0};
        bool clipped = false;
        QRegion clip;  // in picture pixels, when clipped
    };

    QTransform Transform() const;       // logical units -> picture pixels
    QTransform DeviceToPicture() const;  // EMF reference device pixels -> picture pixels
    bool Usable(const QTransform& t) const;
    void Charge(const QRectF& pictureBounds);
    void PrepareClip();
    QPen MakePen() const;
    QBrush MakeBrush(const QTransform& t) const;
    Qt::FillRule FillRule() const;
    // Draws a closed or open shape given in logical units, or adds it to the path.
    void DrawShape(const QPainterPath& shape, bool fill, bool stroke);
    void AddOpenFigure(const QPainterPath& figure);
    void DrawPath(bool fill, bool stroke);

    QPainter& painter_;
    PictureInfo info_;
    Kind kind_;
    State s_;
    std::vector<State> saved_;
    bool inPath_ = false;
    QPainterPath path_;  // in picture pixels
    QRect picture_;
    double budget_;
    bool clipDirty_ = true;
};

}  // namespace metafile
