/*
 * Abstract drawing calls modelled on GDI, together with an implementation whose bodies are all
 * empty. Setters and selections change state that later drawing calls use, so the order of calls
 * carries meaning: a mapping, pen, brush or clip has to arrive before the shape it applies to.
 * Path calls bracket shapes between BeginPath and EndPath, after which a fill or stroke call draws
 * what was collected. Point lists come as non-owning spans, so an implementation that needs them
 * after the call has to copy them.
 */
#pragma once

#include "framework/metafile/GdiTypes.h"

#include <span>

namespace metafile {

// What a device context does with the records of a metafile. The readers
// decode and check records, keep the object table and call these in record
// order; the renderer keeps the device context's state and draws.
// Coordinates are logical units.
class GdiSink {
public:
    virtual ~GdiSink() = default;

    // Mapping: window and viewport, mapping mode and the world transform.
    virtual void SetMapMode(std::uint32_t mode) = 0;
    virtual void SetWindowOrg(Point org) = 0;
    // The window extent is a divisor of the mapping, so QtGdiPainter ignores a call with a zero on
    // either axis and keeps the extent it had.
    virtual void SetWindowExt(Point ext) = 0;
    virtual void SetViewportOrg(Point org) = 0;
    virtual void SetViewportExt(Point ext) = 0;
    // Offsets accumulate: an origin of 10 moved twice by 5 ends at 20.
    virtual void OffsetWindowOrg(Point delta) = 0;
    virtual void OffsetViewportOrg(Point delta) = 0;
    // Each axis is multiplied by its first number and divided by its second: an extent of 300
    // scaled by 1 and 2 becomes 150.
    virtual void ScaleWindowExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) = 0;
    virtual void ScaleViewportExt(std::int32_t xNum, std::int32_t xDenom, std::int32_t yNum, std::int32_t yDenom) = 0;
    virtual void SetWorldTransform(const Xform& xform) = 0;
    // `mode` is an MWT_ value and fixes the order: MWT_LEFTMULTIPLY applies `xform` before the
    // present transform, MWT_RIGHTMULTIPLY after it.
    virtual void ModifyWorldTransform(const Xform& xform, std::uint32_t mode) = 0;

    // State of the device context.
    virtual void SaveDC() = 0;
    virtual void RestoreDC(std::int32_t which) = 0;  // < 0: relative to the newest, > 0: absolute
    virtual void SetBkMode(std::uint32_t mode) = 0;
    virtual void SetBkColor(ColorRef color) = 0;
    virtual void SetTextColor(ColorRef color) = 0;
    // With TA_UPDATECP a text run starts at the current position instead of its own reference
    // point.
    virtual void SetTextAlign(std::uint32_t align) = 0;
    virtual void SetPolyFillMode(std::uint32_t mode) = 0;
    virtual void SetStretchBltMode(std::uint32_t mode) = 0;
    // Decides which way Arc travels from start to end, so it must come before the arc.
    virtual void SetArcDirection(std::uint32_t direction) = 0;
    // ObjectTable passes a reference into its own slot, which a later record may replace or
    // delete, so a sink copies what it keeps.
    virtual void SelectPen(const Pen& pen) = 0;
    virtual void SelectBrush(const Brush& brush) = 0;
    virtual void SelectFont(const Font& font) = 0;
    virtual void IntersectClipRect(const Rect& rect) = 0;
    virtual void ExcludeClipRect(const Rect& rect) = 0;
    // A clip region in device units combined by `mode` (RGN_AND 1, RGN_OR 2,
    // RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5); RGN_COPY without rectangles removes the clip.
    virtual void SelectClipRegion(std::uint32_t mode, std::span<const Rect> deviceRects) = 0;

    // Drawing. Inside BeginPath ... EndPath the shapes go to the path instead.
    virtual void MoveTo(Point p) = 0;
    virtual void LineTo(Point p) = 0;
    virtual void Polyline(std::span<const Point> points) = 0;
    // Starts at the current position and leaves it at the last point; Polyline neither reads nor
    // moves it.
    virtual void PolylineTo(std::span<const Point> points) = 0;
    // The first point is the start and each curve takes three more, so 7 points make two curves.
    virtual void PolyBezier(std::span<const Point> points) = 0;
    virtual void PolyBezierTo(std::span<const Point> points) = 0;
    virtual void Polygon(std::span<const Point> points) = 0;
    // `counts` cuts `points` into consecutive polygons: counts 3 and 4 use points 0 to 2 and then
    // 3 to 6.
    virtual void PolyPolygon(std::span<const Point> points, std::span<const std::uint32_t> counts) = 0;
    virtual void PolyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts) = 0;
    virtual void Rectangle(const Rect& rect) = 0;
    // `corner` is the full width and height of the corner ellipse, not its radii.
    virtual void RoundRect(const Rect& rect, Point corner) = 0;
    virtual void Ellipse(const Rect& rect) = 0;
    // `start` and `end` need not lie on the ellipse; they only give directions from the centre of
    // `box`.
    virtual void Arc(ArcKind kind, const Rect& box, Point start, Point end) = 0;
    virtual void SetPixel(Point p, ColorRef color) = 0;
    virtual void Text(const TextRun& run) = 0;
    virtual void DrawBlit(const Blit& blit) = 0;

    // Paths.
    virtual void BeginPath() = 0;
    virtual void EndPath() = 0;
    virtual void AbortPath() = 0;
    virtual void CloseFigure() = 0;
    // Uses up the finished path, so a second fill or stroke needs a new BeginPath and EndPath.
    virtual void FillPath() = 0;
    virtual void StrokePath() = 0;
    virtual void StrokeAndFillPath() = 0;
};

// A sink that does nothing: lets the readers be checked on their own.
class NullGdiSink : public GdiSink {
public:
    void SetMapMode(std::uint32_t) override {}
    void SetWindowOrg(Point) override {}
    void SetWindowExt(Point) override {}
    void SetViewportOrg(Point) override {}
    void SetViewportExt(Point) override {}
    void OffsetWindowOrg(Point) override {}
    void OffsetViewportOrg(Point) override {}
    void ScaleWindowExt(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void ScaleViewportExt(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetWorldTransform(const Xform&) override {}
    void ModifyWorldTransform(const Xform&, std::uint32_t) override {}
    void SaveDC() override {}
    void RestoreDC(std::int32_t) override {}
    void SetBkMode(std::uint32_t) override {}
    void SetBkColor(ColorRef) override {}
    void SetTextColor(ColorRef) override {}
    void SetTextAlign(std::uint32_t) override {}
    void SetPolyFillMode(std::uint32_t) override {}
    void SetStretchBltMode(std::uint32_t) override {}
    void SetArcDirection(std::uint32_t) override {}
    void SelectPen(const Pen&) override {}
    void SelectBrush(const Brush&) override {}
    void SelectFont(const Font&) override {}
    void IntersectClipRect(const Rect&) override {}
    void ExcludeClipRect(const Rect&) override {}
    void SelectClipRegion(std::uint32_t, std::span<const Rect>) override {}
    void MoveTo(Point) override {}
    void LineTo(Point) override {}
    void Polyline(std::span<const Point>) override {}
    void PolylineTo(std::span<const Point>) override {}
    void PolyBezier(std::span<const Point>) override {}
    void PolyBezierTo(std::span<const Point>) override {}
    void Polygon(std::span<const Point>) override {}
    void PolyPolygon(std::span<const Point>, std::span<const std::uint32_t>) override {}
    void PolyPolyline(std::span<const Point>, std::span<const std::uint32_t>) override {}
    void Rectangle(const Rect&) override {}
    void RoundRect(const Rect&, Point) override {}
    void Ellipse(const Rect&) override {}
    void Arc(ArcKind, const Rect&, Point, Point) override {}
    void SetPixel(Point, ColorRef) override {}
    void Text(const TextRun&) override {}
    void DrawBlit(const Blit&) override {}
    void BeginPath() override {}
    void EndPath() override {}
    void AbortPath() override {}
    void CloseFigure() override {}
    void FillPath() override {}
    void StrokePath() override {}
    void StrokeAndFillPath() override {}
};

}  // namespace metafile
