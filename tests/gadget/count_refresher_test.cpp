// The count's refresh without a window: the wait for the count started with
// the program, and a display only where the count changed.
#include "tests/gadget/GadgetFixture.h"

#include "monitor/CountRefresher.h"

#include <QTest>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Step = CountRefresh::Step;

// An early count that is under way until the test ends it, over the test's
// trash.
class EarlyCountTest : public GadgetTest {
protected:
    // The first function answers whether the count is still running and notes the wait it was
    // given, but returns at once, so no test really spends that time. The second hands over a
    // counter and notes that it was taken.
    EarlyCount Early()
    {
        return {[this](std::chrono::milliseconds wait) {
                    waits.push_back(wait);
                    return !ended;
                },
                [this] {
                    ++taken;
                    return std::make_unique<trash::TrashCounter>(Environment());
                }};
    }

    bool ended = false;
    std::vector<std::chrono::milliseconds> waits;
    int taken = 0;
};

TEST_F(EarlyCountTest, ARefreshWaitsAMomentThenSaysCountingOnceAndShowsTheCountWhenItHasEnded)
{
    SetTrashItems(3);
    // Without a counter of its own the refresher depends on the early count for its first number.
    CountRefresher refresher(nullptr, Early());
    int endings = 0;
    refresher.OnEarlyCountEnded = [&] { ++endings; };
    refresher.ShowNextCount();

    EXPECT_EQ(refresher.Refresh(30).step, Step::Counting);
    EXPECT_EQ(refresher.Refresh(30).step, Step::Unchanged) << "said once";
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 0ms})) << "only the first refresh waits";
    EXPECT_EQ(taken, 0) << "no count on this thread while the early one runs";
    // Gives the event loop time to report an end too early; none may come while the count is under
    // way.
    QTest::qWait(300);
    EXPECT_EQ(endings, 0);

    // From here the refresher has to notice the end by itself. The callback only tells of it, so
    // the test asks for the display with its own Refresh.
    ended = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return endings > 0; }, 2000));
    const CountRefresh shown = refresher.Refresh(30);
    EXPECT_EQ(shown.step, Step::Show);
    EXPECT_EQ(shown.display.caption, QStringLiteral("3"));
    EXPECT_EQ(taken, 1) << "the early count's counter, taken once";
    QTest::qWait(300);
    EXPECT_EQ(endings, 1) << "the refresh stopped the watch for the end";
}

TEST_F(EarlyCountTest, ACounterOfItsOwnShowsOnlyChangedCountsAndNeverAsksForTheEarlyCount)
{
    CountRefresher refresher(std::make_unique<trash::TrashCounter>(Environment()), Early());
    EXPECT_EQ(refresher.Refresh(30).step, Step::Unchanged) << "before start-up the design's display stays";
    refresher.ShowNextCount();
    // The first count after ShowNextCount is shown even when it is 0.
    const CountRefresh empty = refresher.Refresh(30);
    EXPECT_EQ(empty.step, Step::Show);
    EXPECT_EQ(empty.display.look, BinLook::Empty);

    SetTrashItems(5);
    EXPECT_EQ(refresher.Refresh(30).display.look, BinLook::Full);
    // 5 items with limit 3 would be Fuller, but the count is the same as last time.
    EXPECT_EQ(refresher.Refresh(3).step, Step::Unchanged) << "a new limit alone changes nothing";
    EXPECT_EQ(refresher.LastCount(), 5);
    // Emptied gives the empty display and sets the last count to 0 without looking at the trash.
    // The 5 items left there make the next refresh see a change from 0 to 5.
    EXPECT_EQ(refresher.Emptied(30).look, BinLook::Empty);
    EXPECT_EQ(refresher.LastCount(), 0);
    EXPECT_EQ(refresher.Refresh(30).step, Step::Show) << "the 5 items are still there";
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(taken, 0);
}

}  // namespace
