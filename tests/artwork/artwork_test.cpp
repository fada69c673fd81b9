// The pictures the gadget embeds: sizes, file formats, transparent colours,
// the balls that tell the bin's state, the animation's poses and the tile.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// qRgb gives full alpha, so pixels read from an image have their alpha forced to 0xff before they
// are compared with these keys.
constexpr QRgb kTeal = qRgb(0, 128, 128);
// Only 3 steps of green and blue away from kTeal, so each picture has to be compared with its own
// key.
constexpr QRgb kTealFuller = qRgb(0, 131, 131);
// The ball sits in the symbol's centre, which is a little below the tile's.
const QPoint kSymbolCentre(32, 34);

// Reports a failed load but still returns the null image, because an ASSERT cannot be used in a
// function that returns a value; the calling test goes on.
QImage load(const QString& path)
{
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return image;
}

// Gives the undecoded file, for header fields that a decoded QImage no longer shows. A file that
// does not open yields an empty array, so callers assert a minimum size before they read at fixed
// offsets.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Does not check bounds: `offset` + 1 must lie inside `data`. The bytes 08 00 give 8 whatever the
// byte order of the host.
quint16 le16(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// QImage counts rows from the top, so the bottom row is height - 1.
QRgb bottomLeft(const QImage& image)
{
    return image.pixel(0, image.height() - 1) | 0xff000000u;
}

// Green must beat both other channels by more than 60: (40, 160, 60) passes, while teal (0, 128,
// 128) fails because its blue is as strong.
bool isGreen(QRgb c)
{
    return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60;
}

bool isRed(QRgb c)
{
    return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
}

// Sums the three channel differences, from 0 to 765, and ignores alpha. kTeal and kTealFuller are
// 0 + 3 + 3 = 6 apart.
int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

struct BinCase {
    const char* path;
    // 64 for a single picture; the animation strip stacks 11 frames of 64 rows, which makes 704.
    int height;
    QRgb key;
};

class BinPicture : public testing::TestWithParam<BinCase> {};

TEST_P(BinPicture, IsAnEightBitPaletteBitmapKeyedByItsTeal)
{
    const BinCase c = GetParam();
    const QByteArray file = bytes(c.path);
    // A bitmap starts with a 14-byte file header and a 40-byte info header; the depth read at
    // offset 28 lies within these 54 bytes.
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(file.left(2), "BM");
    EXPECT_EQ(le16(file, 28), 8) << "bits per pixel";

    const QImage image = load(c.path);
    EXPECT_EQ(image.size(), QSize(64, c.height));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 256);
    EXPECT_EQ(bottomLeft(image), c.key);
    // With a duplicate entry two palette indexes would show the same colour, and keying by index
    // would miss one of them.
    EXPECT_EQ(image.colorTable().count(c.key), 1) << "the key colour has one palette entry";
}

TEST_P(BinPicture, DrawnPixelsShowNoTealOrTealFringe)
{
    const BinCase c = GetParam();
    const QImage image = load(c.path).convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000u;
            // Pixels of the key colour are background; everything after this line looks at drawn
            // pixels only.
            if (p == c.key)
                continue;
            ++drawn;
            // The skip above already settles the check against the picture's own key; the other
            // one catches the neighbouring key colour used by mistake.
            ASSERT_NE(p, kTeal) << x << "," << y;
            ASSERT_NE(p, kTealFuller) << x << "," << y;
            // Edges blended against teal would be bluish green with little red.
            const bool tealish = qRed(p) < 40 && qGreen(p) > 60 && std::abs(qGreen(p) - qBlue(p)) < 16;
            // For example (20, 90, 95) is caught: red is below 40, green above 60, and green and
            // blue are only 5 apart.
            ASSERT_FALSE(tealish) << x << "," << y << " is " << std::hex << p;
        }
    }
    // The symbol covers a good part of each frame, the background the rest.
    const int frames = image.height() / 64;
    // The bounds hold for the whole picture, not frame by frame: one frame needs 820 to 3071 drawn
    // pixels of 4096, the strip of 11 needs 9012 to 33791 of 45056.
    EXPECT_GT(drawn, frames * 64 * 64 / 5);
    EXPECT_LT(drawn, frames * 64 * 64 * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BinPicture,
                         testing::Values(BinCase{":/images/empty.bmp", 64, kTeal},
                                         BinCase{":/images/full.bmp", 64, kTeal},
                                         BinCase{":/images/full2.bmp", 64, kTealFuller},
                                         BinCase{":/images/anime.bmp", 704, kTeal}));

TEST(BinPictures, CentreShowsHollowGreenBallOrRedBall)
{
    struct Look {
        const char* path;
        const char* what;
        // Takes the key as well, since "hollow" means that the background shows through; the ball
        // tests ignore it.
        bool (*holds)(QRgb, QRgb key);
    };
    const Look looks[] = {
        {":/images/empty.bmp", "hollow", [](QRgb p, QRgb key) { return p == key; }},
        {":/images/full.bmp", "green ball", [](QRgb p, QRgb) { return isGreen(p); }},
        {":/images/full2.bmp", "red ball", [](QRgb p, QRgb) { return isRed(p); }},
    };
    for (const Look& look : looks) {
        const QImage image = load(look.path).convertToFormat(QImage::Format_RGB32);
        // Each picture is judged by the key found in its own corner, as full2.bmp uses another
        // teal than the other two.
        const QRgb key = bottomLeft(image);
        // Covers the 5 by 5 pixels from (30, 32) to (34, 36), so a single stray pixel of the right
        // colour is not enough.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                EXPECT_TRUE(look.holds(image.pixel(kSymbolCentre + QPoint(dx, dy)) | 0xff000000u, key))
                    << look.path << " should show a " << look.what << " at offset " << dx << "," << dy;
    }
}

TEST(BinPictures, ShareTheSameSymbol)
{
    // Away from the centre the three looks are one symbol.
    const QImage empty = load(":/images/empty.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage full = load(":/images/full.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage full2 = load(":/images/full2.bmp").convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Leaves out the disc of radius 8 around the centre, where the looks are meant to
            // differ; a pixel exactly 8 away is still compared.
            if (QLineF(QPointF(x, y), kSymbolCentre).length() < 8)
                continue;
            // Only drawn or not drawn is compared, each picture against its own key, so a
            // difference in shade does not count here.
            const bool emptyDrawn = (empty.pixel(x, y) | 0xff000000u) != kTeal;
            const bool fullDrawn = (full.pixel(x, y) | 0xff000000u) != kTeal;
            const bool full2Drawn = (full2.pixel(x, y) | 0xff000000u) != kTealFuller;
            // Adds at most 1 per pixel, even when both other pictures disagree with the empty one.
            differing += emptyDrawn != fullDrawn || emptyDrawn != full2Drawn;
        }
    }
    EXPECT_EQ(differing, 0);
}

QImage frame(const QImage& strip, int index)
{
    // Frame 3, for example, starts at row 192. The index must stay within the strip, because
    // copy() fills an area outside the image instead of failing. Converting to RGB32 makes later
    // comparisons go by colour and not by palette index.
    return strip.copy(0, index * 64, 64, 64).convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ in being drawn or not, or clearly in colour.
int differingPixels(const QImage& a, QRgb keyA, const QImage& b, QRgb keyB)
{
    int count = 0;
    // Both pictures must be at least 64 by 64.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb pa = a.pixel(x, y) | 0xff000000u, pb = b.pixel(x, y) | 0xff000000u;
            // The colour clause matters only when both pixels are drawn, since the first clause
            // has already caught the case where just one is. A distance of exactly 30, such as 10
            // in each channel, still passes as the same colour.
            if ((pa == keyA) != (pb == keyB) || (pa != keyA && colourDistance(pa, pb) > 30))
                ++count;
        }
    }
    return count;
}

TEST(AnimationStrip, FramesRunFourPosesInOrderEachWithTheGreenBall)
{
    const QImage strip = load(":/images/anime.bmp");
    // Stops the test on a wrong size, so that the frames cut out below all lie inside the strip.
    ASSERT_EQ(strip.size(), QSize(64, 704));
    for (int i = 0; i < 11; ++i) {
        const QImage f = frame(strip, i);
        EXPECT_EQ(bottomLeft(f), kTeal) << "frame " << i;
        EXPECT_TRUE(isGreen(f.pixel(kSymbolCentre) | 0xff000000u)) << "frame " << i;
        // Frames 0 to 6 each have a partner four places on, which ties 0, 4 and 8 into one pose.
        // The 11 frames therefore hold two full rounds and end on the third pose.
        if (i + 4 < 11) {
            EXPECT_EQ(f, frame(strip, i + 4)) << "frames " << i << " and " << i + 4 << " are one pose";
        }
    }
    // The four poses are distinct steps of the turn.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT(differingPixels(frame(strip, a), kTeal, frame(strip, b), kTeal), 200)
                << "poses " << a + 1 << " and " << b + 1;
}

TEST(AnimationStrip, FourthPoseIsTheRestingFullPicture)
{
    const QImage strip = load(":/images/anime.bmp");
    const QImage full = load(":/images/full.bmp").convertToFormat(QImage::Format_RGB32);
    // Up to 8 stray pixels are tolerated; the check on frame 0 below shows that the measure does
    // tell another pose from the resting picture.
    EXPECT_LE(differingPixels(frame(strip, 3), kTeal, full, kTeal), 8);
    EXPECT_GT(differingPixels(frame(strip, 0), kTeal, full, kTeal), 200);
}

TEST(Tile, IsARaisedTwentyFourBitSquare)
{
    const QByteArray file = bytes(":/images/tile.bmp");
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(le16(file, 28), 24) << "bits per pixel";
    const QImage tile = load(":/images/tile.bmp");
    ASSERT_EQ(tile.size(), QSize(64, 64));

    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), grey = qRgb(128, 128, 128);
    // Runs from 2 to 60 to stay clear of the corners, where the light and the dark edges meet.
    for (int i = 2; i <= 60; ++i) {
        // The light edge is two pixels wide in one colour; the dark edge is a grey line at 62
        // inside a black one at 63, and is checked separately.
        for (int band = 0; band < 2; ++band) {
            EXPECT_EQ(tile.pixel(i, band), white) << "top band at " << i;
            EXPECT_EQ(tile.pixel(band, i), white) << "left band at " << i;
        }
        EXPECT_EQ(tile.pixel(63, i), black) << "right line at " << i;
        EXPECT_EQ(tile.pixel(i, 63), black) << "bottom line at " << i;
        EXPECT_EQ(tile.pixel(62, i), grey) << "right inner line at " << i;
        EXPECT_EQ(tile.pixel(i, 62), grey) << "bottom inner line at " << i;
    }
    // (2, 2) and (61, 61) are the first and last pixels of the face inside the edges. The
    // tolerance of 3 is for all channels together.
    EXPECT_LE(colourDistance(tile.pixel(2, 2), qRgb(187, 187, 198)), 3);
    EXPECT_LE(colourDistance(tile.pixel(61, 61), qRgb(112, 112, 127)), 3);
    // Shading along the diagonal, the same across it.
    for (int i = 3; i <= 61; ++i)
        EXPECT_LE(qGray(tile.pixel(i, i)), qGray(tile.pixel(i - 1, i - 1))) << i;
    // These two points mirror each other across the diagonal, so shading that runs along it gives
    // them the same colour.
    EXPECT_LE(colourDistance(tile.pixel(10, 50), tile.pixel(50, 10)), 3);
}

TEST(MenuGlyphs, AreSixteenPixelPicturesWithAlpha)
{
    struct Glyph {
        const char* path;
        // Tells whether a pixel has the glyph's own colour; it looks at colour only, and opacity
        // is checked where it is called.
        bool (*ink)(QRgb);
    };
    const Glyph glyphs[] = {
        {":/images/glyph_open.png", [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 100; }},
        {":/images/glyph_clear.png", [](QRgb c) { return qGray(c) < 40; }},
        {":/images/glyph_empty.png", isGreen},
    };
    for (const Glyph& glyph : glyphs) {
        const QImage image = load(glyph.path).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(16, 16)) << glyph.path;
        EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0) << glyph.path << ": corners are see-through";
        // Only fully opaque pixels count, which leaves out softened edges.
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                inked += qAlpha(image.pixel(x, y)) == 255 && glyph.ink(image.pixel(x, y));
        EXPECT_GE(inked, 12) << glyph.path;
    }
}

TEST(Icons, TrayIconIsSixteenColoursWithAMaskAndACentreDot)
{
    const QByteArray file = bytes(":/images/tray.ico");
    // 6 bytes of icon header and one directory entry of 16 bytes.
    ASSERT_GE(file.size(), 22);
    EXPECT_EQ(le16(file, 2), 1) << "icon type";
    EXPECT_EQ(le16(file, 4), 1) << "one image";
    // The entry starts after the 6-byte header and keeps its bit depth 6 bytes further in, at byte
    // 12.
    EXPECT_EQ(le16(file, 6 + 6), 4) << "bits per pixel";

    const QImage icon = load(":/images/tray.ico").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(16, 16));
    QSet<QRgb> colours;
    int transparent = 0, green = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb p = icon.pixel(x, y);
            // See-through pixels are left out of the colours, so whatever colour lies under the
            // mask does not use up one of the 16.
            if (qAlpha(p) == 0) {
                ++transparent;
                continue;
            }
            colours.insert(p);
            green += isGreen(p);
        }
    }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GT(transparent, 60);
    EXPECT_GT(green, 30);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    // The dot in the centre, inside the hollow of the arrows.
    EXPECT_EQ(qAlpha(icon.pixel(7, 8)) | qAlpha(icon.pixel(8, 8)), 255);
}

// The program file's icon, as Explorer, the taskbar and the title bar pick
// from it: 256-colour images with masks, and true-colour ones up to 256 pixels
// (stored as PNG, as Windows reads that size).
TEST(Icons, ApplicationIconHoldsPaletteAndTrueColourImagesFrom16To256)
{
    const QByteArray file = bytes(":/images/trashlet.ico");
    // The image count has to be readable before the size of the directory, 16 bytes for each
    // image, can be checked.
    ASSERT_GE(file.size(), 6);
    const int count = le16(file, 4);
    ASSERT_GE(file.size(), 6 + 16 * count);
    QImageReader reader(":/images/trashlet.ico");
    // The loop uses one index for both the directory entry and the decoded image, so the two
    // counts must agree.
    ASSERT_EQ(reader.imageCount(), count);
    QList<int> palette, trueColour;
    for (int i = 0; i < count; ++i) {
        const int entry = 6 + 16 * i;
        // The width is a single byte, so 256 is stored as 0. The cast to quint8 keeps values from
        // 128 up from turning negative where char is signed.
        const int size = quint8(file[entry]) == 0 ? 256 : quint8(file[entry]);
        const int bits = le16(file, entry + 6);
        const quint32 offset = qFromLittleEndian<quint32>(file.constData() + entry + 12);
        (bits == 8 ? palette : trueColour).push_back(size);
        EXPECT_TRUE(bits == 8 || bits == 32) << "image " << i << ": " << bits << " bits per pixel";
        // Compares two truth values, so it fails both for a 256-pixel image that is not PNG and
        // for a smaller one that is.
        EXPECT_EQ(file.mid(offset, 4) == QByteArray("\x89PNG"), size == 256) << "PNG for 256 pixels only";
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << "image " << i;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent corner";
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                green += qAlpha(image.pixel(x, y)) >= 128 && isGreen(image.pixel(x, y));
        // An eighth of the area: more than 32 pixels at size 16, more than 8192 at size 256.
        EXPECT_GT(green, size * size / 8) << "image " << i;
    }
    // The lists fill in directory order, so this checks the order of the sizes as well as their
    // presence.
    EXPECT_EQ(palette, (QList<int>{16, 24, 32, 48}));
    EXPECT_EQ(trueColour, (QList<int>{16, 24, 32, 48, 256}));

    const QImage windowIcon = load(":/images/trashlet.png");
    EXPECT_GE(windowIcon.width(), 64);
    EXPECT_TRUE(windowIcon.hasAlphaChannel());
}

TEST(Icons, ThemeHoldsEverySizeAndAMatchingDrawing)
{
    const QString theme = TRASHLET_ICON_THEME_DIR;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %1 marks take the same number: 48 gives /48x48/apps/trashlet.png.
        const QImage icon = load(theme + QString("/%1x%1/apps/trashlet.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }
    // Placed after the loop so that the PNG sizes are checked even where the svg plugin is
    // missing.
    if (!QImageReader::supportedImageFormats().contains("svg"))
        GTEST_SKIP() << "Qt's svg image plugin is not installed";
    QImageReader reader(theme + "/scalable/apps/trashlet.svg");
    // Has to be set before read(), so that the drawing is rendered at the size of the PNG it is
    // compared with.
    reader.setScaledSize(QSize(64, 64));
    const QImage drawing = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(drawing.isNull()) << reader.errorString().toStdString();
    const QImage png = load(theme + "/64x64/apps/trashlet.png").convertToFormat(QImage::Format_ARGB32);
    int differing = 0, covered = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            covered += qAlpha(png.pixel(x, y)) > 128;
            // Compares shape only: a pixel counts as covered when its alpha is above 128, which
            // absorbs small differences in edge smoothing.
            differing += (qAlpha(drawing.pixel(x, y)) > 128) != (qAlpha(png.pixel(x, y)) > 128);
        }
    }
    EXPECT_GT(covered, 600);
    // Fewer than 5 percent may differ: with 1000 covered pixels, at most 49.
    EXPECT_LT(differing, covered / 20) << "the drawing and the 64 px icon show one symbol";
}

TEST(DesktopEntry, PassesTheValidator)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    QProcess run;
    run.start(validator, {TRASHLET_DESKTOP_FILE});
    // Waits up to 10 seconds; a validator that could not be started fails here too.
    ASSERT_TRUE(run.waitForFinished(10000));
    // The streamed message is evaluated only when the check fails, so after a pass the output is
    // still unread for the next check.
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();
    EXPECT_TRUE(run.readAllStandardOutput().trimmed().isEmpty()) << "no hints or warnings";
}

} // namespace
