// Start-up: the window the creation handler leaves, its components and
// the ways it closes.
#include "tests/gadget/GadgetFixture.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"

#include <QSystemTrayIcon>
#include <QTest>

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
    // The window's layers as the form lists them, bottom to top, then the
    // three holders outside the tile; geometry() of an auto-sized picture
    // depends on the artwork, so only the top left corner is given there.
    const struct Layer {
        QWidget* widget;
        const char* name;
        QRect place;  // size 0 x 0: only the corner counts
        bool takesMouse;  // pictures only: whether the layer takes mouse events itself
    } layers[] = {
        {form->ImaTile, "ImaTile", QRect(0, 0, 0, 0), false},
        {form->ImaGomi, "ImaGomi", QRect(0, 0, 0, 0), false},
        {form->LabCnt2, "LabCnt2", QRect(4, 5, 21, 15), true},
        {form->LabCnt, "LabCnt", QRect(3, 4, 21, 15), true},
        {form->ImaAnime, "ImaAnime", QRect(0, 0, 0, 0), true},
        {form->ImaEmpty, "ImaEmpty", QRect(80, 3, 0, 0), false},
        {form->ImaFull, "ImaFull", QRect(80, 72, 0, 0), false},
        {form->ImaFull2, "ImaFull2", QRect(80, 144, 0, 0), false},
    };
    const QObjectList children = form->children();
    qsizetype below = -1;
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        EXPECT_EQ(layer.widget->objectName(), QString::fromLatin1(layer.name));
        if (layer.place.x() < 64) {  // the holders outside the tile are never painted
            EXPECT_GT(children.indexOf(layer.widget), below) << "painted above the layer before it";
            below = children.indexOf(layer.widget);
        }
        EXPECT_EQ(layer.widget->geometry().topLeft(), layer.place.topLeft());
        if (!layer.place.size().isEmpty())
            EXPECT_EQ(layer.widget->size(), layer.place.size());
        if (const auto* image = dynamic_cast<const TImage*>(layer.widget))
            EXPECT_EQ(image->LayerEnabled(), layer.takesMouse);
    }
    EXPECT_TRUE(form->ImaAnime->isHidden()) << "the strip shows only while it plays";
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

TEST_F(GadgetTest, TheTrayIconComesAfterTheFirstPictureWithTheVisibilityOfStartUp)
{
    // Start-up does not wait for the notification area.
    WriteSettings("[Config]\nTrayIcon=0\n");
    auto shown = StartGadget();
    EXPECT_EQ(shown->findChild<QSystemTrayIcon*>(), nullptr);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    shown->repaint();
    QCoreApplication::processEvents();
    ASSERT_NE(shown->findChild<QSystemTrayIcon*>(), nullptr) << "the icon comes with the first picture";
    EXPECT_FALSE(shown->findChild<QSystemTrayIcon*>()->isVisible()) << "TrayIcon=0 never shows the icon";

    // A window that draws nothing (off the screen of a system that only draws
    // what shows) gets its icon a moment later.
    WriteSettings("[Config]\n");
    auto hidden = StartGadget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden->findChild<QSystemTrayIcon*>() != nullptr; }, 2000));
    EXPECT_TRUE(hidden->findChild<QSystemTrayIcon*>()->isVisible());
    EXPECT_TRUE(hidden->CoolTrayIcon1->IconVisible());
}

}  // namespace
