// Mouse input on the gadget: which element gets it, dragging within the
// primary screen, the lock, the default place, and the animation layer
// swallowing input.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "gadget/linux/TrashPrompts.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Events are sent to the form's native window and not to a widget, so Qt itself finds the child
// under the point, as it does for a real mouse. That is what lets the tests tell which element got
// a press.
class MouseTest : public GadgetTest {
protected:
    // Settings are written before the gadget starts, so it starts from them. Waiting for the
    // exposed window matters because windowHandle() is null until the native window exists. A
    // non-void function cannot use ASSERT, hence EXPECT.
    std::unique_ptr<TForm1> ShownGadget(const std::string& settings = "[Config]\nLeft=100\nTop=100\n")
    {
        WriteSettings(settings);
        auto form = StartGadget();
        application.SetMainForm(form.get());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Gives the size without the origin, so places worked out from it hold for a primary screen
    // that starts at 0,0.
    static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

    // Left press at `from` (window coordinates), moves by `by`, release.
    static void Drag(TForm1& form, QPoint from, QPoint by)
    {
        QWindow* window = form.windowHandle();
        // Taken before the press, while the window is still at its old place. With the window at
        // (100, 100), a grab at (40, 40) and a move by (50, 30), the cursor ends at (190, 170) on
        // the desktop. Once the window has moved to (150, 130), the release falls at (40, 40)
        // again; a locked window gets it at (90, 70).
        const QPoint cursor = form.geometry().topLeft() + from + by;
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, from + by);
        // The release comes where the cursor is now, over the moved window.
        QTest::mouseRelease(window, Qt::LeftButton, {}, cursor - form.geometry().topLeft());
    }

    // Closes the menu as soon as it shows, noting that it did.
    bool menuOpened = false;
    // Call this before the click: the timer must already be pending when the menu opens, since the
    // tests read menuOpened as soon as the click returns. With no popup after 50 ms the flag stays
    // false.
    void CloseMenuWhenItOpens()
    {
        menuOpened = false;
        QTimer::singleShot(50, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuOpened = true;
                popup->close();
            }
        });
    }
};

TEST_F(MouseTest, PressOnTheBinPictureReachesTheSurfaceInWindowCoordinates)
{
    auto form = ShownGadget();
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, QPoint(32, 40));
    EXPECT_EQ(TForm1Inspector::DragX(*form), 32);
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(32, 40));
    // -1 means that no drag is under way.
    EXPECT_EQ(TForm1Inspector::DragX(*form), -1);
}

TEST_F(MouseTest, PressOnALabelUsesTheLabelsCoordinates)
{
    SetTrashItems(3);
    auto form = ShownGadget();
    ASSERT_FALSE(form->LabCnt->isHidden());
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, QPoint(5, 7));
    // The press at x = 5 less the label's left of 3 gives 2. Had the surface below taken the
    // press, the value would be 5.
    EXPECT_EQ(TForm1Inspector::DragX(*form), 2) << "LabCnt lies at (3, 4)";
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(5, 7));
}

// Each drag starts with the window at (100, 100). The expected place is that plus `by`, held to
// the screen; the grab point does not enter into it.
struct DragCase {
    const char* name;
    QPoint grab;  // where the press lands, window coordinates
    QPoint by;
    bool locked;
    // Expected place; -1 stands for "screen size - 64".
    QPoint expected;
};

class DragTest : public MouseTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, MovesWithinThePrimaryScreen)
{
    const DragCase c = GetParam();
    SetTrashItems(3);  // so the count labels can take presses
    auto form = ShownGadget(std::string("[Config]\nLeft=100\nTop=100\nPosition=") + (c.locked ? "1" : "0") + "\n");
    Drag(*form, c.grab, c.by);
    // The window is 64 wide and high, so on a screen 1280 wide an expected x of -1 becomes 1216.
    const QPoint expected(c.expected.x() == -1 ? Screen().width() - 64 : c.expected.x(),
                          c.expected.y() == -1 ? Screen().height() - 64 : c.expected.y());
    EXPECT_EQ(form->geometry().topLeft(), expected) << c.name;
    const std::string saved = ReadSettings();
    // The line end is part of the search so that Left=120 is not found in Left=1200.
    EXPECT_NE(saved.find("Left=" + std::to_string(expected.x()) + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Top=" + std::to_string(expected.y()) + "\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DragTest,
    ::testing::Values(DragCase{"inside", {40, 40}, {50, 30}, false, {150, 130}},
                      DragCase{"past the left edge", {40, 40}, {-500, 0}, false, {0, 100}},
                      DragCase{"past the top edge", {40, 40}, {0, -500}, false, {100, 0}},
                      DragCase{"past the right edge", {40, 40}, {5000, 0}, false, {-1, 100}},
                      DragCase{"past the bottom edge", {40, 40}, {0, 5000}, false, {100, -1}},
                      DragCase{"from a count label", {5, 7}, {20, 10}, false, {120, 110}},
                      DragCase{"locked", {40, 40}, {50, 30}, true, {100, 100}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "past the left edge"
        // becomes past_the_left_edge. Names must still differ from each other after this.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(MouseTest, DefaultGoesToTheBottomRightCornerEvenWhenLockedAndSaves)
{
    auto form = ShownGadget("[Config]\nLeft=10\nTop=10\nPosition=1\n");
    form->Default1->Action()->trigger();
    EXPECT_EQ(form->geometry().topLeft(), QPoint(Screen().width() - 64, Screen().height() - 64));
    EXPECT_NE(ReadSettings().find("Left=" + std::to_string(Screen().width() - 64)), std::string::npos);
}

TEST_F(MouseTest, RightPressRecountsBeforeTheMenuOpensOnRelease)
{
    auto form = ShownGadget();
    ASSERT_FALSE(form->EmptyTrashlet1->Enabled());
    // The items arrive after the start, so only a new count can enable the menu entry and change
    // the label.
    SetTrashItems(2);
    CloseMenuWhenItOpens();
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(form->EmptyTrashlet1->Enabled());
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("2"));
}

TEST_F(MouseTest, AnimationLayerTakesEveryPressButStillOpensTheMenu)
{
    auto form = ShownGadget();
    form->ImaAnime->show();
    ASSERT_EQ(form->childAt(30, 30), form->ImaAnime);
    // The label still says 0 from the start, so a recount by either mouse button would show as 4
    // at the end.
    SetTrashItems(4);
    Drag(*form, {30, 30}, {50, 50});
    EXPECT_EQ(form->geometry().topLeft(), QPoint(100, 100));
    EXPECT_EQ(ReadSettings(), "[Config]\nLeft=100\nTop=100\n") << "no save on a release over the strip";
    CloseMenuWhenItOpens();
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("0")) << "a right press over the strip does not recount";
}

TEST_F(MouseTest, KeyboardOpensTheMenuAtTheGadgetsCorner)
{
    auto form = ShownGadget();
    form->activateWindow();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        // Stays at (-1, -1) if no menu opens, which fails the check below.
        QPoint openedAt(-1, -1);
        QTimer::singleShot(50, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                openedAt = popup->geometry().topLeft();
                popup->close();
            }
        });
        QTest::keyClick(form->windowHandle(), key, modifiers);
        EXPECT_EQ(openedAt, QPoint(100, 100)) << key;
    }
}

TEST_F(MouseTest, DoubleClickOpensTheTrashAndEndsTheDrag)
{
    int opened = 0;
    // Set before the gadget starts; the test counts calls here, and exactly one must come from the
    // whole double click.
    prompts.OpenTrashFolder = [&] { ++opened; };
    auto form = ShownGadget();
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(opened, 1);
    // The settings written at the start hold only Left and Top, so this key can only come from a
    // save.
    EXPECT_NE(ReadSettings().find("AutoUpdate="), std::string::npos) << "the releases saved";
}

// That drops still arrive afterwards is DropTest.DropsStillWorkAfterAlwaysOnTopWasToggledTwice.
TEST_F(MouseTest, AlwaysOnTopTwiceKeepsPlaceAndSavesTheState)
{
    auto form = ShownGadget();
    form->AlwaysTop1->Action()->trigger();
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->AlwaysTop1->Checked());
    form->AlwaysTop1->Action()->trigger();
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->AlwaysTop1->Checked());
    // Qt hides a widget when setWindowFlags changes it, so a gadget that switches the flag that
    // way has to show itself again.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), QRect(100, 100, 64, 64));
    EXPECT_NE(ReadSettings().find("TopMost=0"), std::string::npos);
}

}  // namespace
