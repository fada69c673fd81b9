/*
 * Feeds LoadPictureFromFile with files built on the spot and checks the picture or the exact error
 * that comes back. The helpers encode small images in memory, or put together bitmap headers by
 * hand, and write them into a temporary folder under the name a case asks for. One table holds
 * files that must load, with size, colours and opacity compared; another holds files that must be
 * refused, with exception type and text compared. Single tests cover transparency, icons with
 * several sizes, folders, relative names and cut-off data.
 */
#include "framework/dialogs/PictureLoader.h"

#include "framework/SysUtils.h"
#include "tests/dialogs/qt_print.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testing_support::TempDir;

QString In(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir / name);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves just this helper; the calling test goes on and then fails in the
    // loader as well.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the caller gets whatever was written.
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A 7 x 5 picture: red, with a blue pixel at (1, 2).
QImage Sample(QImage::Format format)
{
    // Painted as RGB32 and converted at the end, because setPixelColor does not work on an indexed
    // image.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    image.setPixelColor(1, 2, QColor(0, 0, 255));
    return image.convertToFormat(format);
}

// The headers of an uncompressed bitmap that claims the given size, followed
// by `pixelBytes` zero bytes.
QByteArray BitmapHeaders(qint32 width, qint32 height, quint16 bitsPerPixel, int pixelBytes)
{
    // A 14-byte file header and a 40-byte info header. Fields not set below stay zero, which for
    // the compression field means uncompressed.
    QByteArray bytes(14 + 40, '\0');
    char* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    // The file size is the true one, taken from `pixelBytes` and not from the claimed width and
    // height. A claim of 200000 x 200000 with 16 pixel bytes is thus a file of 14 + 40 + 16 = 70
    // bytes.
    qToLittleEndian<quint32>(quint32(14 + 40 + pixelBytes), p + 2);
    // Pixel data starts right after both headers, at byte 54.
    qToLittleEndian<quint32>(14 + 40, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(bitsPerPixel, p + 28);
    return bytes + QByteArray(pixelBytes, '\0');
}

struct GoodCase {
    const char* name;
    const char* fileName;
    // A function, so the image is encoded when the test runs and not while the table is being
    // built.
    std::function<QByteArray()> contents;
    bool opaque;
};

class LoadsPicture : public ::testing::TestWithParam<GoodCase> {};

TEST_P(LoadsPicture, ByExtensionWithoutRegardToCase)
{
    const GoodCase& c = GetParam();
    TempDir dir;
    const QString path = In(dir, c.fileName);
    WriteBytes(path, c.contents());
    const TPicture picture = LoadPictureFromFile(path);
    EXPECT_EQ(picture.opaque, c.opaque);
    // Fatal, because the pixel checks below need a picture that has these positions.
    ASSERT_EQ(picture.image.size(), QSize(7, 5));
    // Opaque pictures must come without an alpha channel at all, not just with every pixel at full
    // alpha.
    EXPECT_EQ(picture.image.hasAlphaChannel(), !c.opaque);
    EXPECT_EQ(picture.image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(picture.image.pixelColor(1, 2), QColor(0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadsPicture,
    ::testing::Values(
        GoodCase{"LowerBmp", "tile.bmp", [] { return Encoded(Sample(QImage::Format_RGB32), "bmp"); }, true},
        GoodCase{"UpperBmp", "TILE.BMP", [] { return Encoded(Sample(QImage::Format_RGB32), "bmp"); }, true},
        GoodCase{"MixedBmp", "tile.bMp", [] { return Encoded(Sample(QImage::Format_RGB32), "bmp"); }, true},
        GoodCase{"Indexed8Bmp", "eight.bmp", [] { return Encoded(Sample(QImage::Format_Indexed8), "bmp"); }, true},
        GoodCase{"Icon", "tile.ico", [] { return Encoded(Sample(QImage::Format_ARGB32), "ico"); }, false},
        GoodCase{"UpperIcon", "TILE.ICO", [] { return Encoded(Sample(QImage::Format_ARGB32), "ico"); }, false}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(LoadPicture, IconKeepsItsTransparency)
{
    TempDir dir;
    QImage image(16, 16, QImage::Format_ARGB32);
    // Everything but one pixel is transparent, so a loader that drops alpha fails at (0, 0), and
    // one that loses colour fails at (3, 4).
    image.fill(Qt::transparent);
    image.setPixelColor(3, 4, QColor(0, 255, 0));
    const QString path = In(dir, "dot.ico");
    WriteBytes(path, Encoded(image, "ico"));

    const TPicture picture = LoadPictureFromFile(path);
    EXPECT_FALSE(picture.opaque);
    EXPECT_EQ(picture.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(picture.image.pixel(0, 0)), 0);
    EXPECT_EQ(picture.image.pixelColor(3, 4), QColor(0, 255, 0));
}

TEST(LoadPicture, BitmapAlphaIsDroppedAndMonochromeLoads)
{
    TempDir dir;
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(0);
    // One pixel differs from the rest, so that its position can be checked after loading.
    mono.setPixel(4, 1, 1);
    const QString path = In(dir, "mono.bmp");
    WriteBytes(path, Encoded(mono, "bmp"));
    const TPicture picture = LoadPictureFromFile(path);
    EXPECT_TRUE(picture.opaque);
    // Even a bitmap with one bit per pixel comes back as RGB32.
    EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.image.size(), QSize(9, 3));
    // Only a difference is asked for: the test sets no colour table, so it does not fix which
    // colours the two values become.
    EXPECT_NE(picture.image.pixel(4, 1), picture.image.pixel(0, 0));
}

TEST(LoadPicture, IconWithSeveralSizesGivesTheOneNearestTo32)
{
    // Qt's icon writer writes one picture per file; join three such files
    // into one: header, directory entries, then the pictures' data.
    TempDir dir;
    const auto square = [](int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255));
        return Encoded(image, "ico");
    };
    // 30 is 2 away from 32, while 16 and 48 are both 16 away. The best one is in the middle, so
    // taking the first, the last, the smallest or the largest would fail.
    const QByteArray entries[] = {square(16), square(30), square(48)};
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    // The pictures' data starts after 6 + 3 * 16 = 54 bytes.
    QByteArray file(kHeader + kEntry * 3, '\0');
    // Type 1 marks an icon, and the count that follows must match the number of entries written in
    // the loop.
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(3, file.data() + 4);
    QByteArray data;
    for (int i = 0; i < 3; ++i) {
        QByteArray entry = entries[i].mid(kHeader, kEntry);
        const quint32 size = qFromLittleEndian<quint32>(entry.constData() + 8);
        // The position within the single-picture file, needed below to cut the data out; it must
        // be read before the entry is changed.
        const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
        // Worked out before this picture's data is appended, so `data.size()` is the length of the
        // pictures before it: the first starts at 54, the second at 54 plus the size of the first.
        // The other fields of the entry are kept.
        qToLittleEndian<quint32>(quint32(kHeader + kEntry * 3 + data.size()), entry.data() + 12);
        file.replace(kHeader + kEntry * i, kEntry, entry);
        data += entries[i].mid(int(offset), int(size));
    }
    const QString path = In(dir, "sizes.ico");
    WriteBytes(path, file + data);
    EXPECT_EQ(LoadPictureFromFile(path).image.size(), QSize(30, 30));
}

struct BadCase {
    const char* name;
    const char* fileName;                // created with `contents` unless null contents
    std::function<QByteArray()> contents;  // empty function: nothing is created
    const char* message;                 // "%1": the file's absolute name, as the platform writes it
    // Tells which exception is due: EFOpenError when true, EInvalidGraphic when false.
    bool openError;
};

class RefusesPicture : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusesPicture, WithTheErrorAndItsText)
{
    const BadCase& c = GetParam();
    TempDir dir;
    const QString path = In(dir, c.fileName);
    // An empty std::function counts as false, so the file is left missing. A function that returns
    // no bytes does create a file, an empty one.
    if (c.contents)
        WriteBytes(path, c.contents());
    // Messages without "%1" pass through unchanged.
    const std::string expected =
        QString::fromLatin1(c.message).replace("%1", QDir::toNativeSeparators(path)).toStdString();
    try {
        LoadPictureFromFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& error) {
        // The type is checked along with the text. An exception of any other type is not caught
        // here and fails the test.
        EXPECT_TRUE(c.openError);
        EXPECT_EQ(error.what(), expected);
    } catch (const EInvalidGraphic& error) {
        EXPECT_FALSE(c.openError);
        EXPECT_EQ(error.what(), expected);
    }
}

// A valid bitmap, also used under wrong names, so that those cases can fail over nothing but the
// name.
const auto kBitmap = [] { return Encoded(Sample(QImage::Format_RGB32), "bmp"); };
const auto kText = [] { return QByteArray("this is no picture at all\n"); };

// The extension is judged first: "gone.gif" does not exist, yet the error is about its kind. The
// message keeps the case of the extension, and a name without one is shown as "(.)". After that
// the content must fit the extension, so a good PNG named .bmp is refused. The huge bitmap claims
// 200000 * 200000 pixels of 3 bytes, about 120 GB, and must be refused as not valid.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusesPicture,
    ::testing::Values(
        BadCase{"Jpg", "photo.jpg", kBitmap, "Unknown picture file extension (.jpg)", false},
        BadCase{"UpperPng", "photo.PNG", kBitmap, "Unknown picture file extension (.PNG)", false},
        BadCase{"NoExtension", "tile", kBitmap, "Unknown picture file extension (.)", false},
        BadCase{"MissingUnknownKind", "gone.gif", {}, "Unknown picture file extension (.gif)", false},
        BadCase{"MissingBitmap", "gone.bmp", {}, "Cannot open file %1", true},
        BadCase{"MissingIcon", "gone.ico", {}, "Cannot open file %1", true},
        BadCase{"MissingMetafile", "gone.wmf", {}, "Cannot open file %1", true},
        BadCase{"BrokenBitmap", "broken.bmp", kText, "Bitmap image is not valid", false},
        BadCase{"EmptyBitmap", "empty.bmp", [] { return QByteArray(); }, "Bitmap image is not valid", false},
        BadCase{"PngNamedBmp", "png.bmp", [] { return Encoded(Sample(QImage::Format_RGB32), "png"); },
                "Bitmap image is not valid", false},
        BadCase{"HugeBitmap", "huge.bmp", [] { return BitmapHeaders(200000, 200000, 24, 16); },
                "Bitmap image is not valid", false},
        BadCase{"NegativeWidthBitmap", "neg.bmp", [] { return BitmapHeaders(-5, 5, 24, 100); },
                "Bitmap image is not valid", false},
        BadCase{"BadDepthBitmap", "depth.bmp", [] { return BitmapHeaders(4, 4, 7, 64); },
                "Bitmap image is not valid", false},
        BadCase{"BrokenIcon", "broken.ico", kText, "Icon image is not valid", false},
        BadCase{"BitmapNamedIco", "bmp.ico", kBitmap, "Icon image is not valid", false},
        BadCase{"EmptyIcon", "empty.ico", [] { return QByteArray(); }, "Icon image is not valid", false},
        BadCase{"BrokenWmf", "broken.wmf", kText, "Metafile is not valid", false},
        BadCase{"BrokenEmf", "broken.EMF", kText, "Metafile is not valid", false}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(LoadPicture, FolderNamedLikeAPictureCannotBeOpened)
{
    TempDir dir;
    const QString path = In(dir, "folder.bmp");
    // The name exists and has a known extension, so the failure must come from opening it.
    ASSERT_TRUE(QDir().mkdir(path));
    try {
        LoadPictureFromFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.what(), ("Cannot open file " + QDir::toNativeSeparators(path)).toStdString());
    }
}

TEST(LoadPicture, RelativeNameIsReportedInFull)
{
    TempDir dir;
    // The current folder is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    try {
        LoadPictureFromFile(QStringLiteral("gone.bmp"));
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& error) {
        // Built from the current folder as the system reports it, which can differ from
        // `dir.path()` when the temporary folder is reached through a link.
        const QString full = QDir::toNativeSeparators(QDir::current().absoluteFilePath("gone.bmp"));
        EXPECT_EQ(error.what(), ("Cannot open file " + full).toStdString());
    }
    QDir::setCurrent(previous);
}

// A bitmap whose pixel data stops early loads (what there is) or is refused
// as not valid; nothing else may happen.
TEST(LoadPicture, TruncatedBitmapLoadsOrFailsCleanly)
{
    TempDir dir;
    const QByteArray whole = Encoded(QImage(64, 64, QImage::Format_RGB32), "bmp");
    // 54 bytes are the two headers with no pixels, 60 and 200 stop within the pixel data, and the
    // last length lacks a single byte.
    for (int keep : {54, 60, 200, int(whole.size()) - 1}) {
        const QString path = In(dir, "cut.bmp");
        WriteBytes(path, whole.left(keep));
        try {
            const TPicture picture = LoadPictureFromFile(path);
            // A load that succeeds must still give a picture; a null image without an exception is
            // a failure.
            EXPECT_FALSE(picture.image.isNull()) << keep;
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(), "Bitmap image is not valid") << keep;
        }
    }
}

}  // namespace
