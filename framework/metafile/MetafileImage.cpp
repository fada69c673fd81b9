/*
 * Turns metafile bytes into a QImage by reading the header for the size, playing the records
 * through a QtGdiPainter onto a transparent image and converting the result. Loading from disk
 * only adds the size limit and a complete read before the same rendering. Reader errors leave as
 * EInvalidGraphic, so callers of the rendering functions need not know FormatError.
 */
#include "framework/metafile/MetafileImage.h"

#include "framework/SysUtils.h"
#include "framework/metafile/MetafileReader.h"
#include "framework/metafile/QtGdiPainter.h"

#include <QFile>
#include <QPainter>

#include <span>

namespace {

[[noreturn]] void ThrowInvalid() { throw EInvalidGraphic("Metafile is not valid"); }

std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    // The span only borrows the array's memory, so the QByteArray must outlive it.
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

metafile::PictureInfo ReadInfo(const QByteArray& bytes, bool enhanced)
{
    return enhanced ? metafile::ReadEmfInfo(Bytes(bytes)) : metafile::ReadWmfInfo(Bytes(bytes));
}

}  // namespace

QImage LoadMetafileImage(const QString& path, bool enhanced)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(metafile::kMaxFileBytes))
        ThrowInvalid();
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        ThrowInvalid();  // a read error part of the way
    return RenderMetafile(bytes, enhanced);
}

QImage RenderMetafile(const QByteArray& bytes, bool enhanced)
{
    try {
        const metafile::PictureInfo info = ReadInfo(bytes, enhanced);
        QImage image(info.width, info.height, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null rather than by throwing.
        if (image.isNull())
            ThrowInvalid();
        image.fill(Qt::transparent);
        {
            // The painter lives in its own scope so that it has finished with the image before the
            // conversion below reads it.
            QPainter painter(&image);
            metafile::QtGdiPainter sink(painter, info,
                enhanced ? metafile::QtGdiPainter::Kind::Emf : metafile::QtGdiPainter::Kind::Wmf);
            if (enhanced)
                metafile::PlayEmf(Bytes(bytes), sink);
            else
                metafile::PlayWmf(Bytes(bytes), sink);
        }
        return image.convertToFormat(QImage::Format_ARGB32);
    } catch (const metafile::FormatError&) {
        ThrowInvalid();
    } catch (const std::bad_alloc&) {
        ThrowInvalid();
    }
}

QSize MetafileSize(const QByteArray& bytes, bool enhanced)
{
    try {
        const metafile::PictureInfo info = ReadInfo(bytes, enhanced);
        return QSize(info.width, info.height);
    } catch (const metafile::FormatError&) {
        ThrowInvalid();
    }
}
