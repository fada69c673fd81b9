// The drag limits and the default place over primary screens anywhere in the
// desktop: at 0,0, right of a laptop's monitor, below another, left of the
// origin, and smaller than the gadget.
#include "gadget/PlacementRules.h"

#include <gtest/gtest.h>

namespace {

struct DragCase {
    const char* name;
    QRect screen;
    QPoint asked;
    QPoint expected;
};

TEST(PlacementRules, DragKeepsTheGadgetOnThePrimaryScreen)
{
    const QRect origin(0, 0, 1280, 800);
    const QRect rightOfLaptop(1024, 0, 1280, 1024);  // a 1024 x 768 monitor on its left
    const QRect below(0, 768, 1280, 1024);
    const QRect leftOfOrigin(-1920, -200, 1920, 1080);
    const QRect tiny(100, 50, 40, 30);
    const DragCase cases[] = {
        {"inside", origin, {500, 300}, {500, 300}},
        {"past the top left corner", origin, {-20, -5}, {0, 0}},
        {"past the bottom right corner", origin, {1300, 900}, {1216, 736}},
        {"on the right limit", origin, {1216, 736}, {1216, 736}},
        {"right of a laptop: inside", rightOfLaptop, {1500, 400}, {1500, 400}},
        {"right of a laptop: onto the laptop", rightOfLaptop, {1000, 400}, {1024, 400}},
        {"right of a laptop: past the right edge", rightOfLaptop, {2300, 400}, {2240, 400}},
        {"right of a laptop: where a 0,0 screen would stop", rightOfLaptop, {1216, 960}, {1216, 960}},
        {"right of a laptop: past the bottom", rightOfLaptop, {1500, 2000}, {1500, 960}},
        {"below another: above its top", below, {10, 700}, {10, 768}},
        {"below another: past its bottom", below, {10, 1800}, {10, 1728}},
        {"left of the origin: past its left", leftOfOrigin, {-2000, -300}, {-1920, -200}},
        {"left of the origin: onto the next screen", leftOfOrigin, {10, 900}, {-64, 816}},
        {"a screen smaller than the gadget: left of it", tiny, {90, 40}, {100, 50}},
        {"a screen smaller than the gadget: inside it", tiny, {110, 60}, {76, 16}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepWithinScreen(c.screen, c.asked), c.expected);
    }
}

TEST(PlacementRules, DefaultIsThePrimaryScreensBottomRightCorner)
{
    struct Case {
        QRect screen;
        QSize window;
        QPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, {64, 64}, {1216, 736}},
        {{1024, 0, 1280, 1024}, {64, 64}, {2240, 960}},
        {{0, 768, 1280, 1024}, {64, 64}, {1216, 1728}},
        {{-1920, -200, 1920, 1080}, {64, 64}, {-64, 816}},
        // The window's own size counts here, not the constant of the drag.
        {{0, 0, 1280, 800}, {344, 218}, {936, 582}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BottomRightCorner(c.screen, c.window), c.expected) << c.screen.x() << "," << c.screen.y();
}

}  // namespace
