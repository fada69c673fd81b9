// Start-up: the window the creation handler leaves, its components and
// the ways it closes.
#include "tests/gadget/GadgetFixture.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <functional>
#include <string>

namespace {

// The settings file is written before StartGadget() so that the start can read it. Left and Top
// give the position; the 64 x 64 size is the tile's own.
TEST_F(GadgetTest, WindowIsABorderlessToolTileAtTheSavedPlace)
{
    WriteSettings("[Config]\nLeft=100\nTop=120\n");
    auto form = StartGadget();
    EXPECT_EQ(form->geometry(), QRect(100, 120, 64, 64));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The mask strips hint bits such as FramelessWindowHint and leaves the window type.
    // testFlag(Qt::Tool) would be too weak, as it also accepts Qt::SplashScreen, whose bits
    // include those of Qt::Tool.
    EXPECT_EQ(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(TForm1Inspector::DragX(*form), -1);
    EXPECT_TRUE(form->acceptDrops());
}

// The order of the table is the expected stacking, its columns the expected state. The takesMouse
// and transparent columns are compared for TImage rows alone; labels get the fixed checks of the
// else branch.
TEST_F(GadgetTest, LayersInPaintOrderWithTheirPlacesAndStates)
{
    SetTrashItems(3);
    auto form = StartGadget();
    struct Layer {
        const char* name;
        QWidget* component;
        QRect geometry;  // pictures: their artwork's size (auto size)
        bool takesMouse;
        bool transparent;
        bool visible;
    };
    // Bottom to top, then the holders of the bin pictures, outside the tile.
    const Layer layers[] = {
        {"ImaTile", form->ImaTile, {0, 0, 64, 64}, false, false, true},
        {"ImaGomi", form->ImaGomi, {0, 0, 64, 64}, false, true, true},
        {"LabCnt2", form->LabCnt2, {4, 5, 21, 15}, true, true, true},
        {"LabCnt", form->LabCnt, {3, 4, 21, 15}, true, true, true},
        {"ImaAnime", form->ImaAnime, {0, 0, 64, 704}, true, true, false},
        {"ImaEmpty", form->ImaEmpty, {80, 3, 64, 64}, false, true, true},
        {"ImaFull", form->ImaFull, {80, 72, 64, 64}, false, true, true},
        {"ImaFull2", form->ImaFull2, {80, 144, 64, 64}, false, true, true},
    };
    // Qt keeps sibling widgets in children() in stacking order, later ones on top, so a growing
    // index means painted above. Starting at -1 admits index 0 for the first layer, yet fails a
    // component that is no child of the form, for which indexOf() gives -1.
    const QObjectList children = form->children();
    qsizetype below = -1;
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        // The object name must lead to the form's own member, as a direct child: the geometry of a
        // nested component would be relative to another parent.
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(layer.name), Qt::FindDirectChildrenOnly),
                  layer.component);
        if (layer.geometry.left() < 64) {  // the holders outside the tile are never painted
            EXPECT_GT(children.indexOf(layer.component), below) << "painted above the layer before it";
            below = children.indexOf(layer.component);
        }
        EXPECT_EQ(layer.component->geometry(), layer.geometry);
        // isHidden() tells the component's own state; isVisible() would also depend on the window
        // being shown, which this test does not do.
        EXPECT_EQ(!layer.component->isHidden(), layer.visible);
        if (const auto* image = dynamic_cast<const TImage*>(layer.component)) {
            EXPECT_EQ(image->LayerEnabled(), layer.takesMouse);
            EXPECT_EQ(image->Transparent(), layer.transparent);
        } else {
            EXPECT_TRUE(layer.component->isEnabled());
            EXPECT_FALSE(layer.component->autoFillBackground()) << "a label has no background";
        }
    }
}

// The menu as it opens, every entry with its caption and glyph, the
// submenus indented.
TEST_F(GadgetTest, MenuHoldsEveryEntryInOrder)
{
    auto form = StartGadget();
    // Which of the image list's glyphs an entry shows.
    const auto glyphOf = [&](const QAction& action) {
        // An icon does not tell its index, so both sides are rendered at 16 pixels and compared as
        // images. Of two equal glyphs the lower index is reported; an icon from outside the list
        // appears as "glyph -1" in the text.
        const QImage shown = action.icon().pixmap(16).toImage();
        for (int i = 0; i < form->ImageList1->Count(); ++i) {
            if (form->ImageList1->Glyph(i).pixmap(16).toImage() == shown)
                return i;
        }
        return -1;
    };
    QStringList shown;
    // A std::function, because the lambda calls itself for submenus and an auto variable cannot be
    // used in its own initializer.
    const std::function<void(const QMenu&, const QString&)> describe = [&](const QMenu& menu, const QString& indent) {
        for (const QAction* action : menu.actions()) {
            QString line = indent + action->objectName() + QStringLiteral(": ")
                + (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->icon().isNull())
                line += QStringLiteral(", glyph %1").arg(glyphOf(*action));
            if (action->isCheckable())
                line += QStringLiteral(", check mark");
            if (!action->isVisible())
                line += QStringLiteral(", hidden");
            // No expected line carries this mark, so an entry that gains a shortcut breaks the
            // comparison.
            if (!action->shortcut().isEmpty())
                line += QStringLiteral(", shortcut");
            // Added before the descent, so that a submenu's caption stands above its entries.
            shown << line;
            if (action->menu())
                describe(*action->menu(), indent + QStringLiteral("  "));
        }
    };
    describe(*form->PopupMenu1, QString());
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(),
              "EmptyTrashlet1: Empty Trashlet, glyph 2\n"
              "Open1: Open, glyph 0\n"
              "ClearRecent1: Clear Recent-Docs, glyph 1\n"
              "N1: -\n"
              "Position1: Position\n"
              "  AlwaysTop1: Always on Top, check mark\n"
              "  Lock1: Lock, check mark\n"
              "  Default1: Default\n"
              "Config1: Config\n"
              "  AutoUpdate1: Auto Update, check mark\n"
              "  Anime1: Animation, check mark\n"
              "  Trayicon1: Trayicon, check mark\n"
              "  TilePicture1: Tile Picture...\n"
              "  Color1: Color1...\n"
              "  Color2: Color2...\n"
              "  Interval1: Interval...\n"
              "  Objects1: Objects...\n"
              "About1: About\n"
              "N2: -\n"
              "Close1: Exit\n"
              "Animation1: アニメーション, hidden");
    EXPECT_EQ(form->PopupMenu1->Items().front(), form->EmptyTrashlet1);
    EXPECT_EQ(form->PopupMenu1->Items().back(), form->Animation1);
}

TEST_F(GadgetTest, ErrorDuringStartUpIsShownAndLeavesTheDesignedWindow)
{
    WriteSettings("[Config]\nLeft=100\nTop=120\nAutoUpdate=1\n");
    auto form = [this] {
        // The object lives until the lambda returns, so the shortage covers StartGadget() and not
        // the checks below.
        const TTimer::ExhaustedForTesting noTimers;
        return StartGadget();
    }();
    ASSERT_EQ(errors, QStringList{QStringLiteral("Not enough timers available.")});
    // A completed start leaves a 64 x 64 window; 344 x 218 is the size before that step.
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
    // The test runs no event loop between show() and Close(). The form must survive the call,
    // since the next line still reads it.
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
    // repaint() paints at once; processEvents() then lets work queued by that picture run before
    // the check.
    shown->repaint();
    QCoreApplication::processEvents();
    ASSERT_NE(shown->findChild<QSystemTrayIcon*>(), nullptr) << "the icon comes with the first picture";
    EXPECT_FALSE(shown->findChild<QSystemTrayIcon*>()->isVisible()) << "TrayIcon=0 never shows the icon";

    // A window that draws nothing (off the screen of a system that only draws
    // what shows) gets its icon a moment later.
    WriteSettings("[Config]\n");
    auto hidden = StartGadget();
    // This form is not shown, so no first picture can be relied on. qWaitFor() keeps events
    // running until the icon exists, for two seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden->findChild<QSystemTrayIcon*>() != nullptr; }, 2000));
    EXPECT_TRUE(hidden->findChild<QSystemTrayIcon*>()->isVisible());
    EXPECT_TRUE(hidden->CoolTrayIcon1->IconVisible());
}

}  // namespace
