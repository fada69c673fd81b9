#include "app/ScaleRounding.h"

// A whole-number factor keeps the pixel art sharp: 2x pictures at 2, every
// pixel doubled at 3 ...
Qt::HighDpiScaleFactorRoundingPolicy ScaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::Round;
}
