// Start-up: the window the creation handler leaves, its components and
// the ways it closes.
#include "tests/gadget/GadgetFixture.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "gadget/FormDesign.h"

#include <QSystemTrayIcon>
#include <QTest>

#include <map>
#include <string>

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
    // The layers as the form's design lists them; the components by which
    // the program reaches them are the same widgets.
    const std::map<std::string, QWidget*> components{
        {"ImaTile", form->ImaTile},   {"ImaGomi", form->ImaGomi},   {"LabCnt2", form->LabCnt2},
        {"LabCnt", form->LabCnt},     {"ImaAnime", form->ImaAnime}, {"ImaEmpty", form->ImaEmpty},
        {"ImaFull", form->ImaFull},   {"ImaFull2", form->ImaFull2},
    };
    ASSERT_EQ(form_design::kLayers.size(), components.size());
    const QObjectList children = form->children();
    qsizetype below = -1;
    for (const form_design::Layer* layer : form_design::kLayers) {
        SCOPED_TRACE(layer->name);
        QWidget* widget = form->findChild<QWidget*>(QString::fromLatin1(layer->name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget, components.at(layer->name));
        if (layer->corner.x() < 64) {  // the holders outside the tile are never painted
            EXPECT_GT(children.indexOf(widget), below) << "painted above the layer before it";
            below = children.indexOf(widget);
        }
        // The size of an auto-sized picture is its artwork's.
        EXPECT_EQ(widget->geometry().topLeft(), layer->corner);
        if (!layer->size.isEmpty()) {
            EXPECT_EQ(widget->size(), layer->size);
        }
        if (const auto* image = dynamic_cast<const TImage*>(widget)) {
            EXPECT_EQ(image->LayerEnabled(), layer->takesMouse);
        }
    }
    EXPECT_TRUE(form->ImaAnime->isHidden()) << "the strip shows only while it plays";
}

TEST_F(GadgetTest, MenuHoldsEveryEntryInOrder)
{
    auto form = StartGadget();
    QStringList names;
    for (const TMenuItem* item : form->PopupMenu1->Items())
        names << item->Name();
    QStringList designed;
    for (const char* name : form_design::kMenuEntries)
        designed << QString::fromLatin1(name);
    EXPECT_EQ(names, designed);
    EXPECT_EQ(form->PopupMenu1->Items().front(), form->EmptyTrashlet1);
    EXPECT_EQ(form->PopupMenu1->Items().back(), form->Animation1);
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
