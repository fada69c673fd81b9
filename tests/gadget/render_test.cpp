// What the gadget looks like, pixel by pixel, for each look.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "tests/metafile/metafile_writer.h"

#include <QImage>
#include <QPalette>

namespace {

// Matches two exact shades, (0, 128, 128) and (0, 131, 131). A neighbour such as (0, 129, 129)
// does not count, so this finds background left in a picture, not colours that merely come near
// it.
bool IsTeal(QRgb pixel)
{
    return qRed(pixel) == 0 && (qGreen(pixel) == 128 || qGreen(pixel) == 131) && qGreen(pixel) == qBlue(pixel);
}

// The margin over both other channels lets shaded pixels count and keeps greys out: (60, 110, 60)
// is greenish, (60, 95, 60) is not.
bool IsGreenish(QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; }
bool IsReddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; }

class RenderTest : public GadgetTest {
protected:
    // grab() paints the widget into a pixmap even when it was never shown, so these tests need no
    // exposed window. The fixed format gives pixels the same layout on every platform.
    QImage Render(TForm1& form) { return form.grab(QRect(0, 0, 64, 64)).toImage().convertToFormat(QImage::Format_RGB32); }

    // Pixels inside a rectangle that are mostly of one primary colour (text
    // is smoothed, so few pixels have the exact colour).
    static int CountColour(const QImage& image, const QRect& area, QRgb colour)
    {
        int n = 0;
        // QRect's right() and bottom() are the last column and row inside the rectangle, so the
        // loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += IsMostly(image.pixel(x, y), colour);
        return n;
    }
    // Works for colours whose channels are 0 or 255. A channel wanted at 255 must reach 160, the
    // others may not pass 110: for red, (200, 60, 60) counts and (200, 120, 60) does not.
    static bool IsMostly(QRgb p, QRgb colour)
    {
        const int channel[3] = {qRed(p), qGreen(p), qBlue(p)};
        const int wanted[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
        for (int i = 0; i < 3; ++i)
            if (wanted[i] == 255 ? channel[i] < 160 : channel[i] > 110)
                return false;
        return true;
    }
};

struct CentreCase {
    int items;
    const char* centre;  // "hollow", "green" or "red"
};

class CentreTest : public RenderTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentreTest, CentreShowsTheLookAndNoTealAnywhere)
{
    SetTrashItems(GetParam().items);
    auto form = StartGadget();
    const QImage shot = Render(*form);
    const QRgb centre = shot.pixel(32, 34);
    const std::string look = GetParam().centre;
    // The hollow look is checked by what it lacks, as its centre has no single colour to compare
    // with.
    if (look == "hollow")
        EXPECT_FALSE(IsGreenish(centre) || IsReddish(centre)) << std::hex << centre;
    else if (look == "green")
        EXPECT_TRUE(IsGreenish(centre)) << std::hex << centre;
    else
        EXPECT_TRUE(IsReddish(centre)) << std::hex << centre;
    // ASSERT ends the test at the first teal pixel; EXPECT could report up to 4096 of them.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_FALSE(IsTeal(shot.pixel(x, y))) << "teal at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Looks, CentreTest,
                         ::testing::Values(CentreCase{0, "hollow"}, CentreCase{3, "green"}, CentreCase{30, "red"}));

TEST_F(RenderTest, CountInItsColourOverAShadowOnePixelRightAndDown)
{
    // The low byte of these numbers is red and the high one blue: 255 is 0x0000FF, and 16711680 is
    // 0xFF0000.
    WriteSettings("[Config]\nColor1=255\nColor2=16711680\n");  // red count, blue shadow
    SetTrashItems(5);
    auto form = StartGadget();
    const QImage shot = Render(*form);
    const QRect labels(3, 4, 22, 16);
    int shadowed = 0;
    int count = 0;
    // The last row and column are left out because each hit also looks at the pixel one right and
    // one down. With labels.right() at 24, x stops at 23 and x + 1 is still inside.
    for (int y = labels.top(); y < labels.bottom(); ++y)
        for (int x = labels.left(); x < labels.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (IsMostly(p, qRgb(255, 0, 0))) {
                ++count;
                shadowed += IsMostly(shot.pixel(x + 1, y + 1), qRgb(0, 0, 255)) ? 1 : 0;
            }
        }
    EXPECT_GT(count, 5) << "the digit is drawn in the count colour";
    EXPECT_GT(CountColour(shot, labels, qRgb(0, 0, 255)), 4) << "its shadow in the shadow colour";
    // One match is enough, since strokes of the digit cover much of the shadow that lies beneath
    // them.
    EXPECT_GT(shadowed, 0) << "shadow pixels lie one right and one down";
}

TEST_F(RenderTest, ZeroDrawsNoTextAndFourDigitsAreCutAtTheLabelsEdge)
{
    WriteSettings("[Config]\nColor1=255\n");
    auto empty = StartGadget();
    EXPECT_EQ(CountColour(Render(*empty), QRect(0, 0, 64, 64), qRgb(255, 0, 0)), 0);

    SetTrashItems(8888);
    auto full = StartGadget();
    const QImage shot = Render(*full);
    EXPECT_GT(CountColour(shot, QRect(3, 4, 21, 15), qRgb(255, 0, 0)), 0);
    // The labels' rectangle starts at 3 and is 22 wide, so column 25 is the first one outside it;
    // 39 more columns reach the window's edge at 64.
    EXPECT_EQ(CountColour(shot, QRect(25, 0, 39, 19), qRgb(255, 0, 0)), 0) << "nothing right of the label";
}

TEST_F(RenderTest, SmallTileLeavesTheButtonFaceAndALargeOneIsCut)
{
    QImage small(32, 32, QImage::Format_RGB32);
    small.fill(qRgb(10, 200, 30));
    small.save(QString::fromStdString(root / "small.bmp"));
    WriteSettings("[Config]\nTile=" + (root / "small.bmp") + "\n");
    auto form = StartGadget();
    const QImage shot = Render(*form);
    // Read from the form's palette because the button colour depends on the desktop's style.
    const QRgb face = form->palette().color(QPalette::Button).rgb();
    EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
    // This point lies right of the 32 x 32 tile and the next one below it. Both would have the
    // tile's colour if it were repeated or stretched.
    EXPECT_EQ(shot.pixel(60, 2) & 0xFFFFFF, face & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(2, 60) & 0xFFFFFF, face & 0xFFFFFF);

    QImage large(200, 100, QImage::Format_RGB32);
    large.fill(qRgb(200, 10, 30));
    large.save(QString::fromStdString(root / "large.bmp"));
    WriteSettings("[Config]\nTile=" + (root / "large.bmp") + "\n");
    auto big = StartGadget();
    EXPECT_EQ(big->geometry().size(), QSize(64, 64)) << "the window stays 64 x 64";
    // The farthest corner has the tile's colour, so the large picture covers the whole window
    // without making it grow.
    EXPECT_EQ(Render(*big).pixel(63, 63) & 0xFFFFFF, qRgb(200, 10, 30) & 0xFFFFFF);
}

TEST_F(RenderTest, MetafileTileDrawsOnlyItsOwnPixelsAndLoadsAgainAtStartUp)
{
    using namespace metafile_test;
    // Both formats hold the same drawing, a 20 x 20 rectangle without outline on a 48 x 40
    // picture. So (10, 10) is painted, (30, 36) is in the picture but unpainted, and (60, 60) is
    // outside it.
    for (const auto& [name, bytes] :
         {std::pair{std::string("tile.EMF"),
                    [] {
                        EmfWriter e(48, 40);
                        e.Select(kNullPen).SolidBrush(1, Rgb(200, 20, 40)).Select(1).Rectangle(0, 0, 20, 20);
                        return e.Finish();
                    }()},
          std::pair{std::string("tile.wmf"), WmfWriter::Placeable(48, 40, 96)
                                                 .NullPen()
                                                 .Select(0)
                                                 .SolidBrush(Rgb(200, 20, 40))
                                                 .Select(1)
                                                 .Rectangle(0, 0, 20, 20)
                                                 .Finish()}}) {
        const std::string path = root / name;
        testing_support::write_file(path, bytes.toStdString());
        WriteSettings("[Config]\nTile=" + path + "\n");
        auto form = StartGadget();
        ASSERT_TRUE(errors.isEmpty()) << name << ": " << errors.join(' ').toStdString();
        EXPECT_EQ(TForm1Inspector::TilePath(*form).toStdString(), path);
        EXPECT_EQ(form->ImaTile->Picture().size(), QSize(48, 40)) << name << ": drawn at its own size";
        const QImage shot = Render(*form);
        // Masked here once, so below only the shot's pixels need their alpha bits dropped.
        const QRgb face = form->palette().color(QPalette::Button).rgb() & 0xFFFFFF;
        EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, qRgb(200, 20, 40) & 0xFFFFFF) << name;
        EXPECT_EQ(shot.pixel(30, 36) & 0xFFFFFF, face) << name << ": the picture's empty part shows the window";
        EXPECT_EQ(shot.pixel(60, 60) & 0xFFFFFF, face) << name << ": outside the picture too";
    }
}

TEST_F(RenderTest, TheBinPictureIsDrawnAsItsHolderIs)
{
    SetTrashItems(1);
    // QImage's comparison covers size and pixels, alpha included, so a keyed pixel in one layer
    // and a solid one in the other would fail.
    auto form = StartGadget();
    // The same picture with the same transparent parts, whichever layer shows it.
    EXPECT_EQ(form->ImaGomi->DrawnPicture().toImage(), form->ImaFull->DrawnPicture().toImage());
}

TEST_F(RenderTest, EveryFrameOfTheAnimationLeavesItsBackgroundOut)
{
    auto form = StartGadget();
    form->ImaAnime->show();
    for (int frame = 0; frame < 11; ++frame) {
        // The frames are stacked in one strip, 64 pixels each. Moving it up by 64 per frame brings
        // the next into view: frame 10 puts the top at -640 and shows rows 640 to 703.
        form->ImaAnime->SetTop(-64 * frame);
        const QImage shot = Render(*form);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_FALSE(IsTeal(shot.pixel(x, y))) << "frame " << frame << ": teal at " << x << "," << y;
    }
}

TEST_F(RenderTest, APaletteKeysOutEveryEntryOfTheBottomLeftColour)
{
    // A 256-colour file may hold the background colour in more than one
    // entry, one of them with alpha bits, which the key does not look at.
    QImage picture(3, 1, QImage::Format_Indexed8);
    // Entries 0 and 1 are the same colour under different indices, so keying by the index of the
    // bottom left pixel alone would leave the second pixel visible. Entry 2 must survive.
    picture.setColorTable({qRgb(0, 128, 128), qRgb(0, 128, 128), qRgb(200, 0, 0), qRgba(0, 128, 128, 0)});
    picture.setPixel(0, 0, 0);
    picture.setPixel(1, 0, 1);
    picture.setPixel(2, 0, 2);
    TImage layer(nullptr, QStringLiteral("layer"));
    layer.SetTransparent(true);
    layer.SetPicture(picture);
    const QImage drawn = layer.DrawnPicture().toImage();
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(1, 0)), 0);
    // qRgb() sets alpha to 255, so this checks that the red pixel is both unchanged and opaque.
    EXPECT_EQ(drawn.pixel(2, 0), qRgb(200, 0, 0));

    // The last pixel turns from red to entry 3, which differs from the bottom left colour only in
    // its alpha.
    picture.setPixel(2, 0, 3);
    layer.SetPicture(picture);
    EXPECT_EQ(qAlpha(layer.DrawnPicture().toImage().pixel(2, 0)), 0) << "the key ignores the alpha bits";
}

}  // namespace
