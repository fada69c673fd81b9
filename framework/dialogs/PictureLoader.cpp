#include "framework/dialogs/PictureLoader.h"

#include "framework/SysUtils.h"
#include "framework/metafile/MetafileImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>

#include <cstdlib>
#include <limits>

namespace {

[[noreturn]] void ThrowInvalid(const char* message)
{
    throw EInvalidGraphic(message);
}

// A reader bound to one format: Qt would otherwise fall back to guessing the
// format from the contents and accept, say, a PNG file named .bmp.
void BindToFormat(QImageReader& reader)
{
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
}

TPicture LoadBitmap(QFile& file)
{
    QImageReader reader(&file, "bmp");
    BindToFormat(reader);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        ThrowInvalid("Bitmap image is not valid");
    // A bitmap tile is drawn opaque, whatever alpha a 32-bit file carries.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        ThrowInvalid("Bitmap image is not valid");
    return {image, true};
}

// Icon files hold several pictures; like the system's icon loader take the
// one of the large icon size (32 x 32), or else the nearest to it.
int NearestToLargeIconSize(QImageReader& reader)
{
    constexpr int kLargeIconSide = 32;
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    const int count = reader.imageCount();
    for (int index = 0; index < count; ++index) {
        if (!reader.jumpToImage(index))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            continue;
        const long distance = std::labs(long(size.width()) - kLargeIconSide)
                              + std::labs(long(size.height()) - kLargeIconSide);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

TPicture LoadIcon(QFile& file)
{
    QImageReader reader(&file, "ico");
    BindToFormat(reader);
    if (reader.imageCount() <= 0)
        ThrowInvalid("Icon image is not valid");
    const int chosen = NearestToLargeIconSize(reader);
    QImage image;
    if (!reader.jumpToImage(chosen) || !reader.read(&image) || image.isNull())
        ThrowInvalid("Icon image is not valid");
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        ThrowInvalid("Icon image is not valid");
    return {image, false};
}

}  // namespace

TPicture LoadPictureFromFile(const QString& path)
{
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString kind = extension.toLower();
    const bool bitmap = kind == QLatin1String("bmp");
    const bool icon = kind == QLatin1String("ico");
    const bool wmf = kind == QLatin1String("wmf");
    const bool emf = kind == QLatin1String("emf");
    if (!bitmap && !icon && !wmf && !emf)
        throw EInvalidGraphic(
            QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());

    // Only a regular file (or a link to one) is read: a FIFO would wait for
    // a writer and a device may never end, and either would hang the gadget.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly) || file.isSequential())
        throw EFOpenError(
            QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(info.absoluteFilePath())).toStdString());

    if (bitmap)
        return LoadBitmap(file);
    if (icon)
        return LoadIcon(file);

    file.close();
    QImage image = LoadMetafileImage(path, emf);
    if (image.isNull())
        ThrowInvalid("Metafile is not valid");
    return {image.convertToFormat(QImage::Format_ARGB32), false};
}

QImage PreviewImage(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    try {
        return LoadPictureFromFile(path).image;
    } catch (const Exception&) {
        return {};  // not a picture we can show
    }
}
