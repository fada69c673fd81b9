#include "app/ScaleRounding.h"

// Windows stretches a program by the monitor's exact factor (80 x 80 at
// 125 %, 96 x 96 at 150 %), and keeps its positions in 96-DPI units, so the
// gadget and its settings file sit where the user's other programs expect.
Qt::HighDpiScaleFactorRoundingPolicy ScaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
}
