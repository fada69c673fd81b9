// The window's settings: what start-up reads and applies, what a save
// writes, and what happens when the file cannot be written.
#include "tests/gadget/GadgetFixture.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "tests/support/fifo_feeder.h"

#include <QAction>
#include <QTest>
#include <cstdlib>
#include <vector>

namespace {

TEST_F(GadgetTest, NoSettingsFileGivesEveryDefault)
{
    auto form = StartGadget();
    EXPECT_EQ(form->geometry(), QRect(0, 0, 64, 64));
    EXPECT_FALSE(form->AlwaysTop1->Checked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->Lock1->Checked());
    EXPECT_TRUE(form->Anime1->Checked());
    EXPECT_TRUE(form->Trayicon1->Checked());
    EXPECT_TRUE(form->CoolTrayIcon1->IconVisible());
    EXPECT_FALSE(form->AutoUpdate1->Checked());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->Timer2->Interval(), 5000u);
    EXPECT_EQ(form->LabCnt->FontColor(), 0);
    EXPECT_EQ(form->LabCnt2->FontColor(), 0xFFFFFF);
    EXPECT_EQ(TForm1Inspector::ObjectLimit(*form), 30);
    EXPECT_TRUE(TForm1Inspector::TilePath(*form).isEmpty());
    // Checked while the form is still alive, so a file written by start-up itself would show up
    // here.
    EXPECT_FALSE(QFile::exists(IniPath())) << "start-up writes nothing";
}

// Each value differs from the default that the test above expects, so a key that is ignored fails
// its own check. Tile has no line here; other tests cover it.
TEST_F(GadgetTest, StartUpAppliesEveryKey)
{
    // The text mixes the spellings the reader has to take: [CONFIG] and left match in spite of
    // their case, $10 is 16, x1F is 31, 0x0000FF is 255, and AutoUpdate=2 counts as on. Left=999
    // stands in another section and must not reach the window.
    WriteSettings("; kept\n[other]\nLeft=999\n[CONFIG]\nleft=-20\nTop=$10\nAutoUpdate=2\nTopMost=1\nPosition=1\n"
                  "Anime=0\nColor1=x1F\nColor2=0x0000FF\nTrayIcon=0\nObject=-3\nInterval=-1\n");
    auto form = StartGadget();
    EXPECT_EQ(form->geometry(), QRect(-20, 16, 64, 64)) << "a position off the screen is used unchanged";
    EXPECT_TRUE(form->AutoUpdate1->Checked());
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_TRUE(form->AlwaysTop1->Checked());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->Lock1->Checked());
    EXPECT_FALSE(form->Anime1->Checked());
    EXPECT_EQ(form->LabCnt->FontColor(), 31);
    EXPECT_EQ(form->LabCnt2->FontColor(), 255);
    EXPECT_FALSE(form->Trayicon1->Checked());
    EXPECT_FALSE(form->CoolTrayIcon1->IconVisible());
    EXPECT_EQ(TForm1Inspector::ObjectLimit(*form), -3);
    // -1 wraps into the unsigned 32-bit interval: 4294967296 - 1 = 4294967295.
    EXPECT_EQ(form->Timer2->Interval(), 4294967295u);
}

TEST_F(GadgetTest, SaveWritesEveryKeyInOrderAndKeepsTheRest)
{
    WriteSettings("; my notes\n[Other]\nA=1\n");
    auto form = StartGadget();
    form->move(12, 34);
    // The largest unsigned interval is saved as -1, which start-up turns back into 4294967295, so
    // the number survives a save and the next start.
    form->Timer2->SetInterval(4294967295u);
    form->SaveSettings();
    // The whole text is compared, so the order of the keys and the blank line before the new
    // section count too. Colours go out in decimal: 0xFFFFFF becomes 16777215.
    EXPECT_EQ(ReadSettings(),
              "; my notes\n[Other]\nA=1\n\n[Config]\nLeft=12\nTop=34\nAutoUpdate=0\nTopMost=0\nTile=\nPosition=0\n"
              "Anime=1\nColor1=0\nColor2=16777215\nTrayIcon=1\nObject=30\nInterval=-1\n");
}

TEST_F(GadgetTest, BuiltInTileForMinusOneEmptyOrMissingFile)
{
    // The last entry is a folder: the path exists but gives no picture, and it is treated like a
    // missing file.
    for (const std::string& tile : std::vector<std::string>{"-1", "", "/no/such/picture.bmp", root.path()}) {
        WriteSettings("[Config]\nTile=" + tile + "\n");
        auto form = StartGadget();
        EXPECT_TRUE(TForm1Inspector::TilePath(*form).isEmpty()) << tile;
        EXPECT_EQ(form->ImaTile->Picture().size(), QSize(64, 64)) << tile;
        EXPECT_TRUE(errors.isEmpty()) << tile;
    }
}

TEST_F(GadgetTest, BrokenSavedTileIsReportedOnceAndTheRestStillApplies)
{
    testing_support::write_file(root / "broken.bmp", "not a bitmap");
    WriteSettings("[Config]\nTile=" + (root / "broken.bmp") + "\nObject=7\nInterval=1234\n");
    auto form = StartGadget();
    // Pending events run first, so a message delivered through the event queue, or a second copy
    // of it, is in the list before it is counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(form->geometry().size(), QSize(64, 64)) << "start-up went on";
    EXPECT_EQ(TForm1Inspector::ObjectLimit(*form), 7);
    EXPECT_EQ(form->Timer2->Interval(), 1234u);
    EXPECT_TRUE(TForm1Inspector::TilePath(*form).isEmpty()) << "the next save forgets the broken tile";
}

// A saved tile that names a FIFO or a device is a file that cannot be opened:
// start-up reports it instead of waiting for a writer or reading for ever.
TEST_F(GadgetTest, SavedTileThatIsNoRegularFileIsReportedWithoutWaiting)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        // Each pass has its own name, because mkfifo and symlink fail when the path already
        // exists.
        const std::string tile = root / (fifo ? "fifo.bmp" : "zero.bmp");
        if (fifo)
            ASSERT_EQ(::mkfifo(tile.c_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", tile.c_str()), 0);
        // The list carries over from one pass to the next, and the check below compares it whole.
        errors.clear();
        WriteSettings("[Config]\nTile=" + tile + "\nObject=7\n");
        // Made before start-up, because fed() is read afterwards as the sign that start-up waited
        // for a writer.
        const testing_support::FifoFeeder feeder(tile);
        auto form = StartGadget();
        QCoreApplication::processEvents();
        EXPECT_FALSE(feeder.fed()) << "start-up waited for a writer";
        EXPECT_EQ(errors, QStringList {QStringLiteral("Cannot open file %1.").arg(QString::fromStdString(tile))});
        EXPECT_EQ(form->ImaTile->Picture().size(), QSize(64, 64));
        EXPECT_EQ(TForm1Inspector::ObjectLimit(*form), 7);
        EXPECT_TRUE(TForm1Inspector::TilePath(*form).isEmpty());
    }
}

TEST_F(GadgetTest, RefusedWriteReportsUnableToWrite)
{
    WriteSettings("[Config]\nLeft=5\n");
    auto form = StartGadget();
    const std::string path = IniPath().toStdString();
    if (!testing_support::set_immutable(path, true))
        GTEST_SKIP() << "this file system cannot make a file immutable, so no write can be refused";
    form->Lock1->Action()->trigger();
    // The flag goes off before the checks: a failed ASSERT leaves the function at once, and an
    // immutable file could not be deleted afterwards.
    testing_support::set_immutable(path, false);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("Unable to write to ") + IniPath() + QStringLiteral("."));
    // The old bytes must still be there; a save that emptied the file before failing would show
    // here.
    EXPECT_EQ(ReadSettings(), "[Config]\nLeft=5\n");
}

// A FIFO (which would wait for a writer) or a link to /dev/zero (which never
// ends) in place of the settings file: the gadget starts with every default
// and a window, and a save refuses to touch it.
TEST_F(GadgetTest, SettingsPathThatIsNoFileStartsWithDefaultsAndRefusesTheSave)
{
    const std::string path = IniPath().toStdString();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        // Clears what the previous pass left, or mkfifo and symlink would fail. The first pass may
        // find nothing to remove, so the result is ignored.
        QFile::remove(IniPath());
        errors.clear();
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        const testing_support::FifoFeeder feeder(path);
        auto form = StartGadget();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_FALSE(feeder.fed()) << "start-up waited for a writer";
        EXPECT_EQ(form->geometry(), QRect(0, 0, 64, 64));
        EXPECT_TRUE(form->Anime1->Checked());
        EXPECT_EQ(form->Timer2->Interval(), 5000u);
        form->Lock1->Action()->trigger();
        // One message in all: start-up says nothing about the odd path, and the save reports it
        // once.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.front(), QStringLiteral("Unable to write to ") + IniPath() + QStringLiteral("."));
        struct stat st {};
        // lstat looks at the link itself; stat would follow it to /dev/zero and report a character
        // device.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        // A save that put a regular file in place of the FIFO or the link would change the type
        // seen here.
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

}  // namespace
