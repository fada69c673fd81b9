// The gadget at the display scales 1 and 2 (QT_SCALE_FACTOR): 64 x 64 of the
// program's pixels at each, its pictures the sharper @2x drawings at 2, a
// user's tile at its own size in the program's pixels, and positions saved as
// the program's pixels. TRASHLET_TEST_SCALE says which scale this run is.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace {

class DisplayScaleTest : public GadgetTest {
protected:
    static int Scale() { return qEnvironmentVariableIntValue("TRASHLET_TEST_SCALE"); }

    // What the screen shows of the gadget, in the screen's own pixels.
    static QImage Shot(TForm1& form)
    {
        return form.grab(QRect(0, 0, 64, 64)).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // A built-in picture at this run's scale, bottom-left colour keyed out.
    static QImage Resource(const QString& base, bool keyed)
    {
        const QString at = Scale() == 2 ? QStringLiteral("@2x") : QString();
        QImage image = QImage(QStringLiteral(":/images/%1%2.bmp").arg(base, at)).convertToFormat(QImage::Format_ARGB32);
        image.setDevicePixelRatio(1.0);
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; keyed && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == key)
                    image.setPixel(x, y, 0);
        return image;
    }
};

TEST_F(DisplayScaleTest, RunsAtTheScaleAskedFor)
{
    ASSERT_TRUE(Scale() == 1 || Scale() == 2) << "set TRASHLET_TEST_SCALE";
    auto form = StartGadget();
    form->show();
    EXPECT_EQ(form->devicePixelRatioF(), Scale());
    EXPECT_EQ(form->size(), QSize(64, 64)) << "sizes are the program's pixels";
    EXPECT_EQ(Shot(*form).size(), QSize(64, 64) * Scale());
}

// Tile and symbol pixel for pixel as drawn for this scale: at 2 the @2x
// drawings, never the 64 x 64 pictures enlarged (blurred or blocky).
TEST_F(DisplayScaleTest, ShowsThePicturesDrawnForTheScale)
{
    SetTrashItems(0);
    auto form = StartGadget();
    form->show();
    QImage expected = Resource(QStringLiteral("tile"), false);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, Resource(QStringLiteral("empty"), true));
    }
    EXPECT_EQ(Shot(*form), expected.convertToFormat(QImage::Format_RGB32));
}

// The animation strip, read for the scale only once it plays, shows each
// frame as drawn for the scale.
TEST_F(DisplayScaleTest, TheAnimationShowsTheStripDrawnForTheScale)
{
    SetTrashItems(0);
    auto form = StartGadget();
    form->show();
    form->ImaAnime->show();
    const QImage strip = Resource(QStringLiteral("anime"), true);
    const int s = Scale();
    for (const int frame : {0, 5, 10}) {
        form->ImaAnime->SetTop(-64 * frame);
        const QImage shot = Shot(*form);
        for (int y = 0; y < 64 * s; ++y) {
            for (int x = 0; x < 64 * s; ++x) {
                const QRgb want = strip.pixel(x, y + 64 * s * frame);
                if (qAlpha(want) == 255) {
                    ASSERT_EQ(shot.pixel(x, y), want) << "frame " << frame << " at " << x << "," << y;
                }
            }
        }
    }
}

// A tile of the user's is drawn at its size in the program's pixels: a 32 x 32
// bitmap covers the top left quarter, each of its pixels a scale x scale block.
TEST_F(DisplayScaleTest, DrawsAUsersTileAtItsOwnSize)
{
    QImage checker(32, 32, QImage::Format_RGB888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            checker.setPixelColor(x, y, (x + y) % 2 ? QColor(250, 10, 10) : QColor(10, 10, 250));
    const std::string tile = root / "tile.bmp";
    ASSERT_TRUE(checker.save(QString::fromStdString(tile), "BMP"));
    WriteSettings("[Config]\nTile=" + tile + "\n");
    SetTrashItems(0);
    auto form = StartGadget();
    form->show();
    form->ImaGomi->hide();  // the tile alone
    const QImage shot = Shot(*form);
    const int s = Scale();
    for (int y = 0; y < 64 * s; y += 7) {
        for (int x = 0; x < 64 * s; x += 5) {
            const QRgb want = x < 32 * s && y < 32 * s ? checker.pixel(x / s, y / s)
                                                      : form->palette().color(QPalette::Window).rgb();
            ASSERT_EQ(shot.pixel(x, y), want) << "at " << x << "," << y;
        }
    }
}

// The menu glyphs and the tray icon are icons: Qt takes their @2x files by name.
TEST_F(DisplayScaleTest, IconsTakeTheirSharperPictures)
{
    for (const char* base : {"glyph_open.png", "glyph_clear.png", "glyph_empty.png", "tray.ico"}) {
        const QString name = QString::fromLatin1(base);
        const QString file = Scale() == 2 ? QString(name).replace(QLatin1Char('.'), QStringLiteral("@2x.")) : name;
        const QPixmap shown = QIcon(QStringLiteral(":/images/") + name).pixmap(QSize(16, 16), Scale());
        QImage want = QImage(QStringLiteral(":/images/") + file).convertToFormat(QImage::Format_ARGB32);
        want.setDevicePixelRatio(Scale());
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32), want) << base;
    }
}

// Position ▸ Default puts the gadget into the corner of the screen in the
// program's pixels, and the settings file records those.
TEST_F(DisplayScaleTest, PlacesAndSavesInTheProgramsPixels)
{
    auto form = StartGadget();
    form->show();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    form->Default1Click(nullptr);
    EXPECT_EQ(form->pos(), QPoint(screen.width() - 64, screen.height() - 64));
    const std::string saved = ReadSettings();
    EXPECT_NE(saved.find("Left=" + std::to_string(screen.width() - 64) + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Top=" + std::to_string(screen.height() - 64) + "\n"), std::string::npos) << saved;
}

}  // namespace
