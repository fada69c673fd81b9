#include "gadget/PlacementRules.h"

namespace {

// One coordinate of a drag, within [low, low + extent - 64]: the low edge is
// tested first, so on a screen narrower than the gadget a coordinate past it
// goes to low + extent - 64, left of the screen's edge.
int Within(int asked, int low, int extent)
{
    if (asked < low)
        return low;
    if (asked > low + extent - kDragLimitSize)
        return low + extent - kDragLimitSize;
    return asked;
}

}  // namespace

QPoint KeepWithinScreen(const QRect& screen, QPoint asked)
{
    return {Within(asked.x(), screen.x(), screen.width()), Within(asked.y(), screen.y(), screen.height())};
}

QPoint BottomRightCorner(const QRect& screen, QSize window)
{
    return {screen.x() + screen.width() - window.width(), screen.y() + screen.height() - window.height()};
}
