// The plain value a colour dialog opens with, on every platform.
#include "framework/dialogs/ColorDialog.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(ColorToRGB, DropsTheTopByteAndResolvesSystemColours)
{
    EXPECT_EQ(ColorToRGB(0), 0);
    EXPECT_EQ(ColorToRGB(0x00FFFFFF), 0x00FFFFFF);
    EXPECT_EQ(ColorToRGB(0x0000FF), 0x0000FF);
    // Only the low three bytes survive: 0x02 goes and 0x123456 stays.
    EXPECT_EQ(ColorToRGB(0x02123456), 0x123456);
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
    // With the top bit set, the low byte picks a palette colour. Red is packed into the lowest
    // byte, so QRgb, which holds blue there, would not compare equal.
    EXPECT_EQ(ColorToRGB(int(0x80000008u)), text.red() | text.green() << 8 | text.blue() << 16);
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(ColorToRGB(int(0x8000000Fu)), face.red() | face.green() << 8 | face.blue() << 16);
    // An index that matches no palette colour gives 0.
    EXPECT_EQ(ColorToRGB(int(0x800000FFu)), 0);
}

}  // namespace
