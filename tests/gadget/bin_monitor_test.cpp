// What the gadget shows for a count: the picture, the count labels and the
// empty command, changed only when the total changes.
#include "tests/gadget/GadgetFixture.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "monitor/BinDisplay.h"

#include <QHelpEvent>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QTest>
#include <QToolTip>

namespace {

enum class Look { Empty, Full, Fuller };

// One row of the table: how many items lie in the trash, the limit written as Object in the
// settings, and the picture expected.
struct LookCase {
    int items;
    int limit;
    Look look;
};

class RefreshLookTest : public GadgetTest, public ::testing::WithParamInterface<LookCase> {};

// Maps the expected look to the hidden picture holder on the same form, so the test compares
// pictures the gadget itself loaded and needs no image data of its own.
const TImage& HolderOf(const TForm1& form, Look look)
{
    switch (look) {
    case Look::Empty: return *form.ImaEmpty;
    case Look::Full: return *form.ImaFull;
    case Look::Fuller: return *form.ImaFull2;
    }
    // Reached only by a value outside the enumeration; the function returns a reference, so every
    // path has to name a picture.
    return *form.ImaEmpty;
}

TEST_P(RefreshLookTest, ChoosesPictureCountAndEmptyCommand)
{
    const LookCase c = GetParam();
    SetTrashItems(c.items);
    // Trash and settings are both in place before the gadget starts, because the checks below read
    // its first display without another refresh.
    WriteSettings("[Config]\nObject=" + std::to_string(c.limit) + "\n");
    auto form = StartGadget();

    EXPECT_EQ(form->ImaGomi->Picture(), HolderOf(*form, c.look).Picture());
    EXPECT_EQ(form->LabCnt->Caption(), QString::number(c.items));
    EXPECT_EQ(form->LabCnt2->Caption(), QString::number(c.items));
    EXPECT_EQ(form->LabCnt->isHidden(), c.items == 0);
    EXPECT_EQ(form->LabCnt2->isHidden(), c.items == 0);
    EXPECT_EQ(form->EmptyTrashlet1->Enabled(), c.items != 0);
    EXPECT_EQ(TForm1Inspector::LastCount(*form), c.items);
}

// The limit is inclusive: 29 of 30 is still Full, 30 of 30 is Fuller. With a limit of 0 or -5 a
// single item is already enough for Fuller.
INSTANTIATE_TEST_SUITE_P(Limits, RefreshLookTest,
                         ::testing::Values(LookCase{0, 30, Look::Empty}, LookCase{1, 30, Look::Full},
                                           LookCase{29, 30, Look::Full}, LookCase{30, 30, Look::Fuller},
                                           LookCase{31, 30, Look::Fuller}, LookCase{1, 0, Look::Fuller},
                                           LookCase{3, -5, Look::Fuller}));

// The choice itself, without a window: the cases the window cannot reach
// with real trash folders (a count past 2^31 arrives negative).
TEST(DisplayFor, ChoosesLookCaptionAndWhatScreenReadersSay)
{
    struct Case {
        std::int32_t count;
        std::int32_t limit;
        BinLook look;
        const char* spoken;
    };
    // No items means Empty whatever the limit: 0 with limit 0 also meets "count >= limit", yet
    // must not be Fuller. The lowest 32-bit value is below 30 and not zero, so it is Full with its
    // count visible; it is written as a subtraction because 2147483648 does not fit a 32-bit int.
    for (const Case& c : {Case{0, 30, BinLook::Empty, "The trash is empty"},
                          Case{0, 0, BinLook::Empty, "The trash is empty"},
                          Case{1, 30, BinLook::Full, "1 item in the trash"},
                          Case{30, 30, BinLook::Fuller, "30 items in the trash"},
                          Case{-2147483647 - 1, 30, BinLook::Full, "-2147483648 items in the trash"}}) {
        SCOPED_TRACE(c.count);
        const BinDisplay display = DisplayFor(c.count, c.limit);
        EXPECT_EQ(display.look, c.look);
        EXPECT_EQ(display.caption, QString::number(c.count));
        EXPECT_EQ(display.countVisible, c.count != 0);
        EXPECT_EQ(display.emptyCommandEnabled, c.count != 0);
        EXPECT_EQ(display.summary, QString::fromLatin1(c.spoken));
    }
}

TEST_F(GadgetTest, DesignCaptionUntilTheFirstRefresh)
{
    const auto form = MakeGadget();
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("666"));
    EXPECT_FALSE(form->ImaGomi->HasPicture());
}

TEST_F(GadgetTest, UnchangedTotalLeavesTheDisplayAloneEvenWithANewLimit)
{
    SetTrashItems(7);
    auto form = StartGadget();
    ASSERT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture());

    // With 7 items the new limit 5 would give Fuller, but the total is still 7, so the refresh
    // must keep the old picture.
    TForm1Inspector::SetObjectLimit(*form, 5);
    form->RefreshBin();
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture()) << "a new limit alone changes nothing";

    // Going down to 4 changes the total and stays below 5, so Full is right again; the step to 6
    // then shows that the new limit counts from the next change on.
    SetTrashItems(4);
    form->RefreshBin();
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture());
    SetTrashItems(6);
    form->RefreshBin();
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull2->Picture());
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("6"));
}

TEST_F(GadgetTest, TimerRecountsAtTheSetIntervalAndNotAtZero)
{
    WriteSettings("[Config]\nAutoUpdate=1\nInterval=30\n");
    auto form = StartGadget();
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_EQ(form->Timer2->Interval(), 30u);
    // Changed after start-up and without a call of RefreshBin, so only a tick of the timer can
    // bring the 2 into the label.
    SetTrashItems(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LabCnt->Caption() == QStringLiteral("2"); }, 5000));

    form->Timer2->SetInterval(0);
    EXPECT_FALSE(form->Timer2->IsCounting()) << "interval 0 means no ticks at all";
    SetTrashItems(3);
    // Five times the former interval of 30 ms: a timer still running would have shown the 3 by
    // now.
    QTest::qWait(150);
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("2"));
}

TEST_F(GadgetTest, IntervalsBeyondWhatQtTakesInOneGoAreCountingDown)
{
    auto form = StartGadget();
    // The largest 32-bit unsigned value, about twice the 2147483647 ms that fit the int of a
    // QTimer interval. The property must still report the whole value.
    form->Timer2->SetInterval(4294967295u);
    form->Timer2->SetEnabled(true);
    EXPECT_TRUE(form->Timer2->IsCounting());
    EXPECT_EQ(form->Timer2->Interval(), 4294967295u);
}

// An interval longer than one wait of QTimer ticks once, at its end: with
// the longest piece shortened to 20 ms, 150 ms take several pieces.
TEST(TTimer, AnIntervalWaitedOutInPiecesTicksOnceAtItsEnd)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // Disabled while it is set up, so that the countdown begins only after the clock has started
    // and the elapsed time cannot come out too short.
    timer.SetEnabled(false);
    // With pieces of at most 20 ms, 150 ms need at least eight waits; a tick at the end of the
    // first would come after about 20 ms and fail the check of the elapsed time.
    timer.SetLongestPiece(20);
    timer.SetInterval(150);
    QElapsedTimer clock;
    clock.start();
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 5000));
    EXPECT_GE(clock.elapsed(), 150) << "a piece ended the interval early";
    EXPECT_EQ(ticks, 1);
}

}  // namespace
