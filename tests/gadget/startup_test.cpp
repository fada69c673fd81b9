// Start-up: the window the creation handler leaves, its components and
// the ways it closes.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"

namespace {

TEST_F(GadgetTest, WindowIsABorderlessToolTileAtTheSavedPlace)
{
    WriteSettings("[Config]\nLeft=100\nTop=120\n");
    auto form = StartGadget();
    EXPECT_EQ(form->geometry(), QRect(100, 120, 64, 64));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(TForm1Inspector::DragX(*form), -1);
    EXPECT_TRUE(form->acceptDrops());
}

TEST_F(GadgetTest, LayersInPaintOrderWithTheirPlacesAndStates)
{
    auto form = StartGadget();
    const QObjectList children = form->children();
    const auto indexOf = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(indexOf(form->ImaTile), indexOf(form->ImaGomi));
    EXPECT_LT(indexOf(form->ImaGomi), indexOf(form->LabCnt2));
    EXPECT_LT(indexOf(form->LabCnt2), indexOf(form->LabCnt));
    EXPECT_LT(indexOf(form->LabCnt), indexOf(form->ImaAnime));

    EXPECT_EQ(form->LabCnt->geometry(), QRect(3, 4, 21, 15));
    EXPECT_EQ(form->LabCnt2->geometry(), QRect(4, 5, 21, 15));
    EXPECT_EQ(form->ImaEmpty->geometry().topLeft(), QPoint(80, 3));
    EXPECT_EQ(form->ImaFull->geometry().topLeft(), QPoint(80, 72));
    EXPECT_EQ(form->ImaFull2->geometry().topLeft(), QPoint(80, 144));
    EXPECT_FALSE(form->ImaTile->LayerEnabled());
    EXPECT_FALSE(form->ImaGomi->LayerEnabled());
    EXPECT_TRUE(form->ImaAnime->LayerEnabled());
    EXPECT_TRUE(form->ImaAnime->isHidden());
    EXPECT_EQ(form->ImaAnime->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(GadgetTest, MenuHoldsEveryEntryInOrder)
{
    auto form = StartGadget();
    QStringList names;
    for (const TMenuItem* item : form->PopupMenu1->Items())
        names << item->Name();
    EXPECT_EQ(names, (QStringList{"EmptyTrashlet1", "Open1", "ClearRecent1", "N1", "Position1", "Config1", "About1",
                                  "N2", "Close1", "Animation1"}));
    EXPECT_FALSE(form->Animation1->Visible());
    EXPECT_TRUE(form->N1->IsSeparator());
    EXPECT_EQ(form->EmptyTrashlet1->ImageIndex(), 2);
    EXPECT_EQ(form->Open1->ImageIndex(), 0);
    EXPECT_EQ(form->ClearRecent1->ImageIndex(), 1);
}

TEST_F(GadgetTest, ErrorDuringStartUpIsShownAndLeavesTheDesignedWindow)
{
    WriteSettings("[Config]\nLeft=100\nTop=120\nAutoUpdate=1\n");
    auto form = [this] {
        const TTimer::ExhaustedForTesting noTimers;
        return StartGadget();
    }();
    ASSERT_EQ(errors, QStringList{QStringLiteral("Not enough timers available.")});
    EXPECT_EQ(form->size(), QSize(344, 218)) << "the steps after the error did not run";
    EXPECT_EQ(TForm1Inspector::LastCount(*form), 0) << "no first refresh";
}

TEST_F(GadgetTest, ScreenReadersGetTheNameAndTheCount)
{
    SetTrashItems(4);
    auto form = StartGadget();
    EXPECT_EQ(form->accessibleName(), QStringLiteral("Trashlet"));
    EXPECT_EQ(form->accessibleDescription(), QStringLiteral("4 items in the trash"));
    EXPECT_EQ(form->LabCnt->accessibleName(), QStringLiteral("4"));
}

TEST_F(GadgetTest, CloseBeforeStartUpEndsOnlyHidesTheWindow)
{
    auto form = StartGadget();
    form->show();
    form->Close();
    EXPECT_TRUE(form->isHidden());
}

}  // namespace
