// Small metafiles written here are rendered and checked pixel by pixel.
#include "framework/metafile/MetafileImage.h"
#include "tests/metafile/metafile_writer.h"
#include "tests/support/temp_dir.h"

#include <QColor>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace metafile_test;

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000;

// Count of pixels inside `area` that are opaque, and of those outside it.
struct Coverage {
    int inside = 0;
    int outside = 0;
};
Coverage Opaque(const QImage& image, const QRect& area)
{
    Coverage c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                (area.contains(x, y) ? c.inside : c.outside)++;
    return c;
}

// A WMF of 64 x 64 pixels whose window is `units` logical units wide, with a
// null pen and a solid brush of `color` selected (slots 0 and 1).
WmfWriter Wmf64(int units, std::uint32_t color)
{
    WmfWriter w = WmfWriter::Placeable(units, units, units * 96 / 64);
    w.Window(0, 0, units, units).NullPen().Select(0).SolidBrush(color).Select(1);
    return w;
}

struct ScaleCase {
    int units;  // logical units across the 64-pixel picture
};
class WmfRectangle : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WmfRectangle, FillsItsPixelsAndLeavesTheRestTransparent)
{
    const int u = GetParam().units;
    const auto at = [u](int px) { return px * u / 64; };
    const QImage image = RenderMetafile(
        Wmf64(u, Rgb(255, 0, 0)).Rectangle(at(8), at(16), at(40), at(48)).Finish(), false);
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(8, 16), kRed);
    EXPECT_EQ(image.pixel(39, 47), kRed);
    EXPECT_EQ(image.pixel(40, 30), 0u);  // right edge is not filled, as in GDI
    EXPECT_EQ(image.pixel(7, 30), 0u);
    EXPECT_EQ(image.pixel(60, 2), 0u);
    const Coverage c = Opaque(image, QRect(8, 16, 32, 32));
    EXPECT_EQ(c.outside, 0);
}

INSTANTIATE_TEST_SUITE_P(UnitsPerPicture, WmfRectangle,
    ::testing::Values(ScaleCase{64}, ScaleCase{640}, ScaleCase{6400}));

TEST(WmfSize, ComesFromTheBoundingBoxAtNinetySixDpi)
{
    // 1440 units per inch, a box of 2 x 1 inches: 192 x 96 pixels.
    WmfWriter w = WmfWriter::Placeable(2880, 1440, 1440);
    EXPECT_EQ(MetafileSize(w.Finish(), false), QSize(192, 96));
    // Without a placeable header the first window extent gives the size in pixels.
    WmfWriter s = WmfWriter::Standard();
    s.Window(0, 0, 40, 30);
    EXPECT_EQ(MetafileSize(s.Finish(), false), QSize(40, 30));
}

TEST(WmfDrawing, NegativeWindowExtentFlipsTheDrawing)
{
    // Window from y = 64 upwards: a rectangle low in logical units appears at the bottom.
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 64, 64, -64).NullPen().Select(0).SolidBrush(Rgb(0, 0, 255)).Select(1).Rectangle(0, 0, 64, 16);
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(30, 60), kBlue);
    EXPECT_EQ(image.pixel(30, 10), 0u);
}

TEST(WmfDrawing, TriangleIsFilledInsideOnly)
{
    WmfWriter w = Wmf64(64, Rgb(0, 255, 0));
    w.Record(META_POLYGON, Bytes().words({3, 0, 0, 60, 0, 0, 60}));
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(5, 5), kGreen);
    EXPECT_EQ(image.pixel(50, 50), 0u);  // inside the bounding box, outside the triangle
}

struct FillModeCase {
    int mode;  // 1 alternate, 2 winding
    QRgb centre;
};
class WmfPolyPolygon : public ::testing::TestWithParam<FillModeCase> {};

TEST_P(WmfPolyPolygon, NestedSquaresFollowTheFillMode)
{
    WmfWriter w = Wmf64(64, Rgb(255, 0, 0));
    w.Words(META_SETPOLYFILLMODE, {GetParam().mode});
    // Two squares turning the same way: a hole only under the alternate rule.
    w.Record(META_POLYPOLYGON,
        Bytes().words({2, 4, 4}).words({0, 0, 60, 0, 60, 60, 0, 60}).words({20, 20, 40, 20, 40, 40, 20, 40}));
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(10, 10), kRed);
    EXPECT_EQ(image.pixel(30, 30), GetParam().centre);
}

INSTANTIATE_TEST_SUITE_P(Modes, WmfPolyPolygon,
    ::testing::Values(FillModeCase{1, 0u}, FillModeCase{2, kRed}));

TEST(WmfObjects, NewObjectTakesTheLowestFreeSlot)
{
    WmfWriter w = Wmf64(64, Rgb(255, 0, 0));  // slot 0 pen, slot 1 red brush
    w.Words(META_DELETEOBJECT, {0});
    w.SolidBrush(Rgb(0, 0, 255));  // goes to slot 0
    w.SolidBrush(Rgb(0, 255, 0));  // goes to slot 2
    w.Select(0).Rectangle(0, 0, 32, 64).Select(2).Rectangle(32, 0, 64, 64);
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(10, 10), kBlue);
    EXPECT_EQ(image.pixel(50, 10), kGreen);
}

TEST(WmfState, RestoreDcBringsBackTheSavedBrush)
{
    WmfWriter w = Wmf64(64, Rgb(255, 0, 0));
    w.Record(META_SAVEDC, Bytes());
    w.SolidBrush(Rgb(0, 0, 255)).Select(2);
    w.Words(META_RESTOREDC, {-1});
    w.Rectangle(0, 0, 64, 64);
    EXPECT_EQ(RenderMetafile(w.Finish(), false).pixel(30, 30), kRed);
}

TEST(WmfDrawing, PieCoversItsQuarter)
{
    WmfWriter w = Wmf64(64, Rgb(0, 0, 255));
    // Ellipse box 0..64, from the ray to the right (64, 32) to the ray upwards (32, 0): the top right quarter.
    w.Words(META_PIE, {0, 32, 32, 64, 64, 64, 0, 0});
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(44, 20), kBlue);
    EXPECT_EQ(image.pixel(20, 20), 0u);
    EXPECT_EQ(image.pixel(44, 44), 0u);
}

// A font record: height, width, escapement, orientation, weight, flags, face name.
Bytes WmfFont(int height)
{
    Bytes f;
    f.words({height, 0, 0, 0, 400}).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    for (char c : std::string("Arial"))
        f.u8(std::uint8_t(c));
    f.u8(0);
    return f;
}

struct TextCase {
    int bkMode;        // 1 transparent, 2 opaque
    bool whiteBehind;  // the background box of the text is white
};
class WmfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WmfText, DrawsGlyphsInTheTextColourAtTheReferencePoint)
{
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 0, 64, 64);
    w.Record(META_CREATEFONTINDIRECT, WmfFont(-20)).Select(0);
    w.Record(META_SETTEXTCOLOR, Bytes().u32(Rgb(0, 0, 255)));
    w.Words(META_SETBKMODE, {GetParam().bkMode});
    w.Record(META_TEXTOUT, Bytes().u16(2).u8('H').u8('H').words({10, 4}));  // top left at (4, 10)
    const QImage image = RenderMetafile(w.Finish(), false);

    int blue = 0, white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() == 0)
                continue;
            EXPECT_TRUE(x >= 4 && y >= 10 && y < 36 && x < 40) << x << "," << y;
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                ++blue;
            if (c == Qt::white)
                ++white;
        }
    EXPECT_GT(blue, 40);  // two H of 20 pixels carry far more than this
    EXPECT_EQ(white > 0, GetParam().whiteBehind);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(60, 60)), 0);
}

INSTANTIATE_TEST_SUITE_P(BackgroundModes, WmfText,
    ::testing::Values(TextCase{1, false}, TextCase{2, true}));

struct DibCase {
    int bitCount;
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<std::uint32_t> palette;
};
class WmfBitmap : public ::testing::TestWithParam<DibCase> {};

// A 2 x 2 bitmap red, green / blue, white stretched over the 64 x 64 picture.
TEST_P(WmfBitmap, StretchesEveryDepthTheRightWayUp)
{
    const DibCase& c = GetParam();
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 0, 64, 64);
    // rop, source height, width, y, x, destination height, width, y, x, bitmap
    w.Record(META_DIBSTRETCHBLT, Bytes().u32(0x00CC0020).words({2, 2, 0, 0, 64, 64, 0, 0})
                                     .append(PackedDib(c.bitCount, c.rows, c.palette)));
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(10, 10), kRed);
    EXPECT_EQ(image.pixel(50, 10), kGreen);
    EXPECT_EQ(image.pixel(10, 50), kBlue);
    EXPECT_EQ(image.pixel(50, 50), kWhite);
}

const std::vector<std::uint32_t> kFourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

INSTANTIATE_TEST_SUITE_P(Depths, WmfBitmap,
    ::testing::Values(DibCase{4, {{0, 1}, {2, 3}}, kFourColours}, DibCase{8, {{0, 1}, {2, 3}}, kFourColours},
        DibCase{24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, {}},
        DibCase{32, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, {}}));

TEST(WmfBitmap, MonochromeUsesItsTwoColours)
{
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 0, 64, 64);
    w.Record(META_DIBSTRETCHBLT, Bytes().u32(0x00CC0020).words({2, 2, 0, 0, 64, 64, 0, 0})
                                     .append(PackedDib(1, {{0, 1}, {1, 0}}, {0x000000, 0xFFFFFF})));
    const QImage image = RenderMetafile(w.Finish(), false);
    EXPECT_EQ(image.pixel(10, 10), kBlack);
    EXPECT_EQ(image.pixel(50, 10), kWhite);
    EXPECT_EQ(image.pixel(10, 50), kWhite);
    EXPECT_EQ(image.pixel(50, 50), kBlack);
}

// ---- EMF ----

EmfWriter Emf64(std::uint32_t color)
{
    EmfWriter e(64, 64);
    e.Select(kNullPen).SolidBrush(1, color).Select(1);
    return e;
}

TEST(EmfDrawing, RectangleAtTheFrameSize)
{
    const QImage image = RenderMetafile(Emf64(Rgb(255, 0, 0)).Rectangle(8, 16, 40, 48).Finish(), true);
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixel(8, 16), kRed);
    EXPECT_EQ(image.pixel(39, 47), kRed);
    EXPECT_EQ(Opaque(image, QRect(8, 16, 32, 32)).outside, 0);
}

struct TransformCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;  // record, mode; matrices below
    std::vector<std::vector<float>> matrices;
    QRect expected;  // where the 8 x 8 rectangle at the origin lands
};
class EmfWorldTransform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(EmfWorldTransform, MovesTheDrawing)
{
    const TransformCase& c = GetParam();
    EmfWriter e = Emf64(Rgb(0, 0, 255));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const auto& m = c.matrices[i];
        e.Transform(c.steps[i].first, {m[0], m[1], m[2], m[3], m[4], m[5]}, c.steps[i].second);
    }
    e.Rectangle(0, 0, 8, 8);
    const QImage image = RenderMetafile(e.Finish(), true);
    const Coverage cover = Opaque(image, c.expected);
    EXPECT_EQ(cover.inside, c.expected.width() * c.expected.height());
    EXPECT_EQ(cover.outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Transforms, EmfWorldTransform,
    ::testing::Values(
        TransformCase{"Translate", {{EMR_SETWORLDTRANSFORM, 0}}, {{1, 0, 0, 1, 20, 30}}, QRect(20, 30, 8, 8)},
        TransformCase{"Scale", {{EMR_SETWORLDTRANSFORM, 0}}, {{2, 0, 0, 3, 0, 0}}, QRect(0, 0, 16, 24)},
        // Left multiply: the new matrix acts first (scale, then move by 20).
        TransformCase{"LeftMultiply", {{EMR_SETWORLDTRANSFORM, 0}, {EMR_MODIFYWORLDTRANSFORM, 2}},
            {{1, 0, 0, 1, 20, 0}, {2, 0, 0, 2, 0, 0}}, QRect(20, 0, 16, 16)},
        // Right multiply: the new matrix acts last (move by 20, then scale).
        TransformCase{"RightMultiply", {{EMR_SETWORLDTRANSFORM, 0}, {EMR_MODIFYWORLDTRANSFORM, 3}},
            {{1, 0, 0, 1, 20, 0}, {2, 0, 0, 2, 0, 0}}, QRect(40, 0, 16, 16)},
        TransformCase{"Identity", {{EMR_SETWORLDTRANSFORM, 0}, {EMR_MODIFYWORLDTRANSFORM, 1}},
            {{1, 0, 0, 1, 20, 0}, {0, 0, 0, 0, 0, 0}}, QRect(0, 0, 8, 8)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmfDrawing, RotationByWorldTransformTurnsTheShape)
{
    // A quarter turn about the origin, then moved right: a tall bar becomes a wide one.
    EmfWriter e = Emf64(Rgb(0, 255, 0));
    e.Transform(EMR_SETWORLDTRANSFORM, {0, 1, -1, 0, 60, 10});
    e.Rectangle(0, 0, 8, 40);  // after: x from 20 to 60, y from 10 to 18
    const QImage image = RenderMetafile(e.Finish(), true);
    EXPECT_EQ(image.pixel(40, 14), kGreen);
    EXPECT_EQ(image.pixel(56, 40), 0u);
}

TEST(EmfMapping, AnisotropicWindowScalesOntoTheViewport)
{
    EmfWriter e = Emf64(Rgb(255, 0, 0));
    e.Record(EMR_SETMAPMODE, Bytes().u32(8));
    e.Record(EMR_SETWINDOWEXTEX, Bytes().longs({1000, 1000}));
    e.Record(EMR_SETVIEWPORTEXTEX, Bytes().longs({64, 64}));
    e.Rectangle(500, 0, 1000, 250);
    const QImage image = RenderMetafile(e.Finish(), true);
    EXPECT_EQ(Opaque(image, QRect(32, 0, 32, 16)).outside, 0);
    EXPECT_EQ(image.pixel(48, 8), kRed);
}

struct PathCase {
    std::uint32_t record;
    bool interiorFilled;
};
class EmfPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(EmfPath, BuiltPathIsFilledOrStroked)
{
    EmfWriter e(64, 64);
    e.SolidBrush(1, Rgb(255, 0, 0)).Select(1);
    e.Record(EMR_BEGINPATH, Bytes());
    e.Record(EMR_POLYGON16, Bytes().longs({0, 0, 0, 0}).u32(4).words({4, 4, 60, 4, 60, 60, 4, 60}));
    e.Record(EMR_ENDPATH, Bytes());
    e.Record(GetParam().record, Bytes().longs({0, 0, 64, 64}));
    const QImage image = RenderMetafile(e.Finish(), true);
    EXPECT_EQ(image.pixel(30, 30), GetParam().interiorFilled ? kRed : 0u);
    EXPECT_EQ(image.pixel(4, 30), GetParam().interiorFilled ? kRed : kBlack);  // edge: the black stock pen
    EXPECT_EQ(image.pixel(1, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmfPath,
    ::testing::Values(PathCase{EMR_FILLPATH, true}, PathCase{EMR_STROKEPATH, false}));

TEST(EmfDrawing, PathNotYetFilledDrawsNothing)
{
    EmfWriter e = Emf64(Rgb(255, 0, 0));
    e.Record(EMR_BEGINPATH, Bytes());
    e.Rectangle(0, 0, 64, 64);
    e.Record(EMR_ENDPATH, Bytes());
    EXPECT_EQ(Opaque(RenderMetafile(e.Finish(), true), QRect()).outside, 0);
}

TEST(EmfDrawing, ExtCreatePenDrawsAWidePenInItsColour)
{
    EmfWriter e(64, 64);
    // slot 2: geometric solid pen 6 wide, flat ends, green.
    e.Record(EMR_EXTCREATEPEN, Bytes().u32(2).u32(0).u32(0).u32(0).u32(0)
                                   .u32(0x00010000 | 0x200).u32(6).u32(0).u32(Rgb(0, 255, 0)).u32(0).u32(0));
    e.Select(2).Select(0x80000005);  // and the null brush
    e.Rectangle(10, 10, 54, 54);
    const QImage image = RenderMetafile(e.Finish(), true);
    EXPECT_EQ(image.pixel(10, 30), kGreen);
    EXPECT_EQ(image.pixel(12, 30), kGreen);
    EXPECT_EQ(image.pixel(30, 30), 0u);
}

class EmfBitmap : public ::testing::TestWithParam<std::uint32_t> {};

// The colour count of a 24-bit bitmap names an optional table; even an absurd
// count must neither be allocated nor stop the bitmap from drawing.
TEST_P(EmfBitmap, StretchDibitsPlacesTheBitmap)
{
    EmfWriter e(64, 64);
    Bytes dib = PackedDib(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    dib.put32(32, GetParam());  // biClrUsed
    const std::uint32_t headerBytes = 40;
    const std::uint32_t fixed = 80;  // record bytes before the bitmap
    Bytes p;
    p.longs({0, 0, 0, 0}).longs({16, 16, 0, 0, 2, 2}).u32(fixed).u32(headerBytes).u32(fixed + headerBytes)
        .u32(std::uint32_t(dib.size() - headerBytes)).u32(0).u32(0x00CC0020).longs({32, 32}).append(dib);
    e.Record(EMR_STRETCHDIBITS, p);
    const QImage image = RenderMetafile(e.Finish(), true);
    EXPECT_EQ(image.pixel(20, 20), kRed);
    EXPECT_EQ(image.pixel(40, 20), kGreen);
    EXPECT_EQ(image.pixel(20, 40), kBlue);
    EXPECT_EQ(image.pixel(40, 40), kWhite);
    EXPECT_EQ(image.pixel(10, 10), 0u);
    EXPECT_EQ(image.pixel(50, 50), 0u);
}

INSTANTIATE_TEST_SUITE_P(ColourCounts, EmfBitmap, ::testing::Values(0u, 0x40000000u));

TEST(EmfText, ExtTextOutWDrawsAtTheReferencePoint)
{
    EmfWriter e(64, 64);
    Bytes font;
    font.u32(3).longs({-20, 0, 0, 0, 700}).u32(0).u32(0);
    for (char16_t c : std::u16string(u"Arial"))
        font.u16(c);
    for (int i = 5; i < 32; ++i)
        font.u16(0);
    e.Record(EMR_EXTCREATEFONTINDIRECTW, font).Select(3);
    e.Record(EMR_SETBKMODE, Bytes().u32(1));
    e.Record(EMR_SETTEXTCOLOR, Bytes().u32(Rgb(255, 0, 0)));
    // bounds, graphics mode, scales, reference (30, 20), 2 chars at offset 76, options, rect, no advances
    Bytes text;
    text.longs({0, 0, 0, 0}).u32(1).f32(1).f32(1).longs({30, 20}).u32(2).u32(76).u32(0).longs({0, 0, 0, 0}).u32(0);
    text.u16(u'W').u16(u'W');
    e.Record(EMR_EXTTEXTOUTW, text);
    const QImage image = RenderMetafile(e.Finish(), true);
    const Coverage c = Opaque(image, QRect(30, 20, 34, 26));
    EXPECT_GT(c.inside, 40);
    EXPECT_EQ(c.outside, 0);
}

// An EMF font record in slot 3: height, weight, face "Arial".
Bytes EmfFont(int height)
{
    Bytes font;
    font.u32(3).longs({height, 0, 0, 0, 400}).u32(0).u32(0);
    for (char16_t c : std::u16string(u"Arial"))
        font.u16(c);
    for (int i = 5; i < 32; ++i)
        font.u16(0);
    return font;
}

Bytes EmfText(int x, int y, char16_t c)
{
    Bytes text;
    text.longs({0, 0, 0, 0}).u32(1).f32(1).f32(1).longs({x, y}).u32(1).u32(76).u32(0).longs({0, 0, 0, 0}).u32(0);
    text.u16(c).u16(0);
    return text;
}

TEST(EmfText, StretchedAndShearedMappingDoesNotDistortTheGlyphs)
{
    // x is turned onto y and stretched 5000 times, y squeezed as much: glyphs
    // stay at a sane size instead of being rasterised thousands of pixels tall.
    EmfWriter e(64, 64);
    e.Record(EMR_EXTCREATEFONTINDIRECTW, EmfFont(-20)).Select(3);
    e.Transform(EMR_SETWORLDTRANSFORM, {0, 5000, -0.0002f, 0, 20, 20});
    e.Record(EMR_EXTTEXTOUTW, EmfText(0, 0, u'W'));
    EXPECT_EQ(RenderMetafile(e.Finish(), true).size(), QSize(64, 64));
}

TEST(WmfText, StaysUprightWhenTheYAxisPointsUp)
{
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 64, 64, -64);
    w.Record(META_CREATEFONTINDIRECT, WmfFont(-40)).Select(0);
    w.Words(META_SETBKMODE, {1});
    w.Record(META_TEXTOUT, Bytes().u16(1).u8('T').u8(0).words({58, 10}));  // picture (10, 6)
    const QImage image = RenderMetafile(w.Finish(), false);
    // A T's widest row, its bar, lies in the top quarter of its ink.
    std::vector<int> widths(64, 0);
    int top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            widths[std::size_t(y)] += qAlpha(image.pixel(x, y)) > 128;
        if (widths[std::size_t(y)] > 0) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    ASSERT_GT(bottom - top, 20);
    const int quarter = (bottom - top) / 4;
    const int topWidest = *std::max_element(widths.begin() + top, widths.begin() + top + quarter);
    const int bottomWidest = *std::max_element(widths.begin() + bottom - quarter, widths.begin() + bottom + 1);
    EXPECT_GT(topWidest, 2 * bottomWidest);
}

TEST(LoadMetafileImage, ReadsTheFile)
{
    testing_support::TempDir dir;
    const QString path = QString::fromStdString(dir.path() + "/tile.emf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Emf64(Rgb(255, 0, 0)).Rectangle(0, 0, 32, 32).Finish());
    file.close();
    const QImage image = LoadMetafileImage(path, true);
    EXPECT_EQ(image.pixel(10, 10), kRed);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);
}

}  // namespace
