#pragma once

// Shared body of wmf_fuzz and emf_fuzz. The reader must accept or refuse any
// input with FormatError only; the render build also plays accepted inputs of
// small pictures onto a QImage.
#include "framework/metafile/GdiSink.h"
#include "framework/metafile/MetafileReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

#ifdef TRASHLET_FUZZ_RENDER
#include "framework/SysUtils.h"
#include "framework/metafile/MetafileImage.h"

#include <QByteArray>
#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr bool wmf = METAFILE_FUZZ_KIND_WMF;
    try {
        const metafile::PictureInfo info = wmf ? metafile::ReadWmfInfo(bytes) : metafile::ReadEmfInfo(bytes);
        metafile::NullGdiSink sink;
        if (wmf)
            metafile::PlayWmf(bytes, sink);
        else
            metafile::PlayEmf(bytes, sink);
#ifdef TRASHLET_FUZZ_RENDER
        if (info.width <= 256 && info.height <= 256) {
            try {
                RenderMetafile(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), !wmf);
            } catch (const EInvalidGraphic&) {
            }
        }
#else
        (void)info;
#endif
    } catch (const metafile::FormatError&) {
    }
    return 0;
}
