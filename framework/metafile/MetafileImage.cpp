#include "framework/metafile/MetafileImage.h"

#include "framework/SysUtils.h"

#include <QFile>

namespace {
[[noreturn]] void ThrowInvalid() { throw EInvalidGraphic("Metafile is not valid"); }
}  // namespace

QImage LoadMetafileImage(const QString& path, bool enhanced)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ThrowInvalid();
    return RenderMetafile(file.readAll(), enhanced);
}

QImage RenderMetafile(const QByteArray&, bool) { ThrowInvalid(); }

QSize MetafileSize(const QByteArray&, bool) { ThrowInvalid(); }
