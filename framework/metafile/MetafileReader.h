#pragma once

#include "framework/metafile/GdiSink.h"

#include <cstdint>
#include <span>

namespace metafile {

// What a metafile's header says about the picture.
struct PictureInfo {
    int width = 0;   // pixels at 96 dpi
    int height = 0;
    // WMF: the logical rectangle that fills the picture until the records set
    // a window of their own (the placeable bounding box, else the first window
    // origin and extent).
    // EMF: the frame in pixels of the reference device; it fills the picture.
    double left = 0, top = 0, extentX = 1, extentY = 1;
    // EMF: pixels of the reference device per millimetre, for the metric mapping modes.
    double devicePixelsPerMmX = 96 / 25.4, devicePixelsPerMmY = 96 / 25.4;
};

// Read the header; throw FormatError when it is not a metafile of that kind or
// its picture has no size or more than kMaxPictureSide pixels per side.
PictureInfo ReadWmfInfo(std::span<const std::uint8_t> bytes);
PictureInfo ReadEmfInfo(std::span<const std::uint8_t> bytes);

// Decode every record in order and play it into `sink`; throw FormatError for
// broken records (size 0, past the end, counts that do not fit).
void PlayWmf(std::span<const std::uint8_t> bytes, GdiSink& sink);
void PlayEmf(std::span<const std::uint8_t> bytes, GdiSink& sink);

}  // namespace metafile
