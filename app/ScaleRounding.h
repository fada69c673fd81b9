#pragma once

#include <Qt>

// How the whole window follows the display's scale, set before the toolkit
// starts. Sizes, positions and the settings stay in the program's own pixels
// (96 per inch) on every platform; only the factor differs.
Qt::HighDpiScaleFactorRoundingPolicy ScaleFactorRounding();
