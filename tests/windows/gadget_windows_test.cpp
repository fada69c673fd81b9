// The gadget window on Windows' own platform plugin under Wine: the tool
// window style, the count of the real recycle bin, drops and emptying through
// the shell (its confirmations answered by a helper thread), the settings
// file beside the program.
#include "framework/Application.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/ShowRequests.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/Unit1.h"
#include "desktop/instance_lock.h"
#include "trash/windows/recycle_bin.h"
#include "tests/windows/win_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

struct TForm1Inspector {
    static std::int32_t LastCount(const TForm1& f) { return f.counts_.LastCount().value_or(-1); }
    static const QString& IniPath(const TForm1& f) { return f.FIniPath; }
};

namespace {

std::uint64_t BinCount()
{
    return trash::windows::count_fixed_drive_bins(
        trash::windows::present_drives_only(trash::windows::shell_drive_queries()));
}

void EmptyBin()
{
    const ShellDialogAnswerer yes(IDYES);
    trash::windows::empty_recycle_bins(nullptr);
}

class WindowsGadget : public ::testing::Test {
protected:
    void SetUp() override
    {
        EmptyBin();
        folder = fs::temp_directory_path() / "trashlet-gadget";
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Without a file left by an earlier run, a test that writes none starts from the defaults.
        // A missing file is no error here.
        fs::remove(IniPath());
        // A real box would wait for an OK that nobody presses; the text lands in the list that
        // tests expect to be empty.
        application.ErrorBox = [this](const QString& message) { errors << ErrorBoxText(message); };
    }
    void TearDown() override
    {
        fs::remove(IniPath());
        fs::remove_all(folder);
    }

    // The program's own file name with ".ini" for its extension.
    static fs::path IniPath()
    {
        // For C:\t\gadget.exe this is C:\t\gadget.ini.
        return fs::path(QCoreApplication::applicationFilePath().toStdWString()).replace_extension(".ini");
    }
    fs::path File(const char* name)
    {
        const fs::path path = folder / name;
        // The temporary stream closes at the end of the statement, so the file is complete and no
        // longer open when the shell is to move it.
        std::ofstream(path) << name;
        return path;
    }
    // Any settings must be on disk before this call, as the form comes back already set up from
    // them and shown.
    std::unique_ptr<TForm1> Start()
    {
        auto form = std::make_unique<TForm1>();
        form->RunCreationHandler();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    fs::path folder;
    TApplication application;
    QStringList errors;
};

// Asks for the window handle each time, because changing the style can give the widget a new
// native window and a kept handle would be stale.
LONG_PTR ExStyle(const QWidget& window)
{
    return GetWindowLongPtrA(reinterpret_cast<HWND>(window.winId()), GWL_EXSTYLE);
}

}  // namespace

TEST_F(WindowsGadget, StartsAsAToolWindowAtTheSavedPlaceAndStaysOneOnTop)
{
    std::ofstream(IniPath()) << "[Config]\r\nLeft=40\r\nTop=30\r\nTrayIcon=0\r\n";
    const auto form = Start();
    // Qt's path has forward slashes; make_preferred turns them into backslashes for the
    // comparison.
    EXPECT_EQ(TForm1Inspector::IniPath(*form).toStdWString(), IniPath().make_preferred().wstring())
        << "beside the program";
    EXPECT_EQ(form->geometry(), QRect(40, 30, 64, 64));
    EXPECT_TRUE(ExStyle(*form) & WS_EX_TOOLWINDOW) << "no taskbar button, no task switcher entry";
    EXPECT_EQ(form->LabCnt->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form->LabCnt->font().pixelSize(), 11);

    form->AlwaysTop1Click(nullptr);
    EXPECT_TRUE(ExStyle(*form) & WS_EX_TOOLWINDOW) << "kept on the new native window";
    EXPECT_TRUE(ExStyle(*form) & WS_EX_TOPMOST);
    EXPECT_EQ(form->geometry(), QRect(40, 30, 64, 64));
    // The second click undoes the first: only the topmost style may go.
    form->AlwaysTop1Click(nullptr);
    EXPECT_FALSE(ExStyle(*form) & WS_EX_TOPMOST);
    EXPECT_TRUE(ExStyle(*form) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(WindowsGadget, ADropGoesToTheRecycleBinAndShowsInTheCount)
{
    const auto form = Start();
    ASSERT_EQ(BinCount(), 0u);
    EXPECT_FALSE(form->LabCnt->isVisible());
    EXPECT_FALSE(form->EmptyTrashlet1->Enabled());
    EXPECT_EQ(form->toolTip(), QStringLiteral("The Recycle Bin is empty")) << "Windows' own word";

    const fs::path a = File("a.txt");
    const fs::path b = File("b c.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdWString(a.wstring())),
                  QUrl::fromLocalFile(QString::fromStdWString(b.wstring()))});
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    {
        const ShellDialogAnswerer yes(IDYES);
        QCoreApplication::sendEvent(form.get(), &drop);
        // The drop returns to its source (inside DoDragDrop) first.
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(yes.answered(), 0) << "the shell was asked inside the drop";
        EXPECT_TRUE(fs::exists(a));
        QCoreApplication::sendPostedEvents();
        EXPECT_GE(yes.answered(), 1) << "the shell asked once for the drop";
    }
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("2")) << "recounted at once";
    EXPECT_EQ(form->toolTip(), QStringLiteral("2 items in the Recycle Bin"));
    EXPECT_TRUE(form->LabCnt->isVisible());
    EXPECT_TRUE(form->EmptyTrashlet1->Enabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(WindowsGadget, EmptyingAsksTheShellAndShowsTheEmptyBinAfterTheAnimation)
{
    // With the animation on, as it starts: its pauses end by themselves here
    // too, with no input at all.
    std::ofstream(IniPath()) << "[Config]\r\nTrayIcon=0\r\n";
    {
        const ShellDialogAnswerer yes(IDYES);
        ASSERT_EQ(trash::windows::delete_to_recycle_bin(nullptr, {File("x.txt").wstring()}), 0);
    }
    const auto form = Start();
    ASSERT_EQ(TForm1Inspector::LastCount(*form), 1);
    {
        const ShellDialogAnswerer no(IDNO);
        form->EmptyTrashlet1Click(nullptr);
    }
    EXPECT_EQ(TForm1Inspector::LastCount(*form), 1) << "declined: the display stays";
    ASSERT_TRUE(form->Anime1->Checked());
    // The strip's top at each pause, seen by a timer that runs during them.
    std::set<int> stripTops;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form->ImaAnime->isVisible())
            stripTops.insert(form->ImaAnime->y());
    });
    watch.start(20);
    {
        const ShellDialogAnswerer yes(IDYES);
        form->EmptyTrashlet1Click(nullptr);
    }
    watch.stop();
    const int frames = form->ImaAnime->height() / 64;
    EXPECT_EQ(stripTops.size(), static_cast<std::size_t>(frames + 1)) << "every step showed";
    EXPECT_FALSE(form->ImaAnime->isVisible());
    EXPECT_TRUE(form->ImaGomi->isVisible());
    EXPECT_EQ(BinCount(), 0u);
    EXPECT_EQ(TForm1Inspector::LastCount(*form), 0);
    EXPECT_FALSE(form->LabCnt->isVisible());
    EXPECT_FALSE(form->EmptyTrashlet1->Enabled());
}

TEST_F(WindowsGadget, AClickSavesEveryKeyBesideTheProgram)
{
    const auto form = Start();
    // Starting alone writes nothing, so the file found below comes from the click.
    ASSERT_FALSE(fs::exists(IniPath()));
    form->FormMouseUp(form.get(), Qt::LeftButton, {}, 5, 5);
    // Binary, since text mode would turn each CR LF into a bare LF and hide the line endings being
    // checked.
    std::ifstream in(IniPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.substr(0, 10), "[Config]\r\n") << "a new file in the platform's line endings";
    // The line ends on both sides make it match the whole line; Interval=50001 would not pass.
    EXPECT_NE(text.find("\r\nInterval=5000\r\n"), std::string::npos) << text;
}

namespace {

// A later start sets the running copy's event; the event loop hands each
// request to the window's thread once.
TEST(ShowRequests, EachLaterStartReachesTheEventLoopOnce)
{
    desktop::InstanceLock running("mxTrashletShowRequestsTest");
    ASSERT_FALSE(running.another_copy_runs());
    int requests = 0;
    const TShowRequests watch(running, [&requests] { ++requests; });
    const auto process_for = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    process_for(200);
    EXPECT_EQ(requests, 0);
    for (int start = 1; start <= 2; ++start) {
        const desktop::InstanceLock later("mxTrashletShowRequestsTest");
        ASSERT_TRUE(later.ask_running_copy_to_show());
        process_for(1000);
        EXPECT_EQ(requests, start);
    }
}

}  // namespace
