// The trash commands of the gadget on real folders: emptying the trash with
// its confirmation and the turning-symbol animation (steps, pauses that run
// other events, Exit in the middle, items that cannot be deleted), opening
// the trash by double-click and from the menu, and clearing the recent
// documents.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "gadget/linux/BackgroundJob.h"
#include "gadget/linux/TrashPrompts.h"
#include "desktop/linux/recent_documents.h"
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_put.h"
#include "tests/dialogs/modal_driver.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the animation showed, sampled every few milliseconds while it pauses.
class AnimationRecorder final {
public:
    // Sampling needs a running event loop, so it happens only inside the pauses of the animation
    // or of a dialog. A step that paused for less than the 5 ms interval could be missed. The form
    // must outlive the recorder; the tests declare the recorder after the form, so it is destroyed
    // first.
    explicit AnimationRecorder(TForm1& form) : form_(form)
    {
        // The timer is a member, so it and this connection end with the recorder and the captured
        // pointer cannot dangle.
        QObject::connect(&poll_, &QTimer::timeout, [this] { Sample(); });
        poll_.start(5);
    }

    // The strip's tops while it showed, each once, in order.
    std::vector<int> tops;
    // Samples taken while the strip showed.
    int samples = 0;
    // The three flags are sticky: one bad sample flips them for good. With no samples they keep
    // their starting values, so they prove something only together with a check of tops or
    // samples.
    bool labelsAlwaysShown = true;
    bool windowAlwaysShown = true;
    bool timerEverEnabled = false;
    // Runs once, at the first sample with the strip at `top`.
    int actAtTop = 1;
    // Empty unless a test sets it. The default actAtTop of 1 matches no step, as the steps sit at
    // 0, -64, -128 and so on.
    std::function<void()> act;

private:
    void Sample()
    {
        // Nothing counts while the strip is hidden, so samples stays 0 for a command that plays no
        // animation.
        if (form_.ImaAnime->isHidden())
            return;
        ++samples;
        const int top = form_.ImaAnime->Top();
        // Only the last top is compared. Many samples of one step give one entry, while a strip
        // that jumped back would add a further entry and no longer match StripTops.
        if (tops.empty() || tops.back() != top)
            tops.push_back(top);
        labelsAlwaysShown = labelsAlwaysShown && !form_.LabCnt->isHidden() && !form_.LabCnt2->isHidden();
        windowAlwaysShown = windowAlwaysShown && form_.isVisible();
        timerEverEnabled = timerEverEnabled || form_.Timer2->Enabled();
        if (act && top == actAtTop)
            std::exchange(act, {})();
    }

    TForm1& form_;
    QTimer poll_;
};

// The expected tops for a number of steps, one 64-pixel frame apart: StripTops(3) gives 0, -64,
// -128. A strip of n frames takes n + 1 steps, the last one moving it wholly out of view.
std::vector<int> StripTops(int steps)
{
    std::vector<int> tops;
    for (int step = 0; step < steps; ++step)
        tops.push_back(-64 * step);
    return tops;
}

// The CPU time the calling thread has used.
std::chrono::nanoseconds ThreadCpuTime()
{
    // Zeroed first, so the fields hold defined values even if the clock call fails.
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}


// Runs the gadget against a trash below the test's own folder, with prompts that record instead of
// opening dialogs. Tests fill the trash first, then start the gadget, choose a menu command, and
// compare the files, the recorded prompts and the look.
class TrashCommandsTest : public GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        // Emptying finds the trashes as the program does: the home trash
        // through XDG_DATA_HOME, the volume trashes through the real mount
        // table. Those must hold nothing, or the test would delete a real
        // user's items.
        dataHome_.emplace("XDG_DATA_HOME", root.path() + "/data");
        // The home trash is pointed at a folder the fixture does not create, so the count below
        // covers the volume trashes alone.
        trash::TrashEnvironment volumesOnly = trash::environment_from_process();
        volumesOnly.xdg_data_home = root.path() + "/no-home-trash";
        // A skip in SetUp also keeps the test body from running, so no command reaches those
        // items. TearDown still runs, which is why it must cope with a half-prepared fixture.
        if (trash::list_user_trash_contents(volumesOnly).entry_count() != 0)
            GTEST_SKIP() << "a trash on a mounted volume of this machine holds items; emptying would delete them";

        // Records the question and answers at once with the current value of answer. A test that
        // must act while the question is open puts its own function here after SetUp.
        prompts.Confirm = [this](QWidget*, const QString&, const QString& text) {
            questions << text;
            return answer;
        };
        // One entry for each call, so the size of reports is the number of failure boxes and each
        // entry holds the lines of one box.
        prompts.ReportFailures = [this](QWidget*, const QString&, const QStringList& failures) {
            reports.push_back(failures);
        };
        prompts.OpenTrashFolder = [this] { ++opened; };
    }

    // The form is a local of the test body and already gone here, so the application must drop its
    // pointer to it. Immutable files cannot be deleted, so the attribute has to be cleared before
    // the temporary folder can be removed.
    void TearDown() override
    {
        application.SetMainForm(nullptr);
        for (const std::string& path : immutable_)
            testing_support::set_immutable(path, false);
        GadgetTest::TearDown();
    }

    // Writes the settings before the start, since the gadget takes the animation and auto-update
    // choices from them. Trash items should be in place before the call, so that the first display
    // already shows their count.
    std::unique_ptr<TForm1> ShownGadget(bool animation = true, bool autoUpdate = true)
    {
        WriteSettings(std::string("[Config]\nLeft=100\nTop=100\nAnime=") + (animation ? "1" : "0") +
                      "\nAutoUpdate=" + (autoUpdate ? "1" : "0") + "\n");
        auto form = StartGadget();
        form->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a form.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // A strip of `height` pixels in place of the built-in one.
    static void SetStrip(TForm1& form, int height)
    {
        // Frames are 64 by 64 pixels, so the height sets the length of the animation: 128 pixels
        // are 2 frames and play 3 steps, which keeps the tests short.
        QImage strip(64, height, QImage::Format_RGB32);
        strip.fill(Qt::blue);
        form.ImaAnime->SetPicture(strip);
        // Checks that the control took the height of its new picture. A failure here leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(form.ImaAnime->height(), height);
    }

    // `count` items in the home trash, each with its file.
    void FillTrash(int count)
    {
        // A repeated call overwrites the files of the same numbers but removes none: after
        // FillTrash(2), FillTrash(0) leaves the two old files in the files folder.
        SetTrashItems(count);
        for (int i = 0; i < count; ++i)
            testing_support::write_file(TrashFile(i), "contents");
    }

    // Item i is a pair, files/i and info/i.trashinfo, tied together by the shared name.
    std::string TrashFile(int i) const { return root.path() + "/data/Trash/files/" + std::to_string(i); }
    std::string TrashInfo(int i) const { return root.path() + "/data/Trash/info/" + std::to_string(i) + ".trashinfo"; }

    // Remembers the path only when the attribute was really set, so TearDown clears exactly those.
    // False means the attribute is not available here, and the caller must skip or lower its
    // expectations.
    bool MakeImmutable(const std::string& path)
    {
        if (!testing_support::set_immutable(path, true))
            return false;
        immutable_.push_back(path);
        return true;
    }

    // Counts direct children only; a folder item counts as one whatever it holds. A missing folder
    // throws instead of counting as zero, so a deleted files or info folder does not pass for an
    // emptied one.
    static std::size_t EntriesIn(const std::string& folder)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    // The trigger runs the menu handler directly, so this returns only when the command is over,
    // with its prompts and its animation.
    static void Choose(TMenuItem* item) { item->Action()->trigger(); }

    // The full look with `count` on show.
    static void ExpectFullLook(const TForm1& form, int count)
    {
        EXPECT_EQ(TForm1Inspector::LastCount(form), count);
        EXPECT_EQ(form.ImaGomi->Picture(), form.ImaFull->Picture());
        EXPECT_FALSE(form.ImaGomi->isHidden());
        EXPECT_FALSE(form.LabCnt->isHidden());
        EXPECT_FALSE(form.LabCnt2->isHidden());
        EXPECT_EQ(form.LabCnt->Caption(), QString::number(count));
        EXPECT_EQ(form.LabCnt2->Caption(), QString::number(count));
        EXPECT_TRUE(form.EmptyTrashlet1->Enabled());
    }

    static void ExpectEmptyLook(const TForm1& form)
    {
        EXPECT_EQ(TForm1Inspector::LastCount(form), 0);
        EXPECT_EQ(form.ImaGomi->Picture(), form.ImaEmpty->Picture());
        // For a child control isHidden reads its own flag, not that of the window. The checks
        // therefore also hold after Exit, when the window itself has left the screen.
        EXPECT_FALSE(form.ImaGomi->isHidden());
        EXPECT_TRUE(form.ImaAnime->isHidden());
        EXPECT_TRUE(form.LabCnt->isHidden());
        EXPECT_TRUE(form.LabCnt2->isHidden());
        EXPECT_FALSE(form.EmptyTrashlet1->Enabled());
        EXPECT_EQ(form.accessibleDescription(), QStringLiteral("The trash is empty"));
        EXPECT_EQ(form.toolTip(), QStringLiteral("The trash is empty"));
    }

    bool answer = true;
    QStringList questions;
    std::vector<QStringList> reports;
    int opened = 0;


private:
    // Optional because the value needs the path of root and is set only in SetUp. As a member it
    // keeps the variable in place for the whole test, including code that reads the environment
    // again.
    std::optional<testing_support::EnvGuard> dataHome_;
    std::vector<std::string> immutable_;
};

// ---------------------------------------------------------------- emptying

TEST_F(TrashCommandsTest, DecliningTheRealConfirmationKeepsEverything)
{
    // Puts the real dialogs in place of the recording functions, so questions stays empty here and
    // the text is read from the message box itself.
    prompts = DialogTrashPrompts();
    for (const auto& [items, question] : {std::pair{1, "Permanently delete the item in the trash?"},
                                          std::pair{3, "Permanently delete all 3 items in the trash?"}}) {
        FillTrash(items);
        auto form = ShownGadget();
        SetStrip(*form, 128);
        QString shown;
        // Must be arranged before the command is chosen: the box blocks inside Choose, and only
        // this callback can press No and let it return.
        dialogs_test::WhenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Leaves only the callback when it fails, not the test.
            ASSERT_NE(box, nullptr);
            shown = box->text();
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        // The recorder also polls while the box is open, so zero samples below means that the
        // strip appeared neither during the question nor after it.
        AnimationRecorder recorder(*form);
        Choose(form->EmptyTrashlet1);

        EXPECT_EQ(shown, QString::fromLatin1(question));
        ExpectFullLook(*form, items);
        EXPECT_EQ(recorder.samples, 0) << "no animation";
        EXPECT_TRUE(form->Timer2->Enabled());
        EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/info"), static_cast<std::size_t>(items));
        EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/files"), static_cast<std::size_t>(items));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

struct EmptyingCase {
    bool animation;
    bool autoUpdate;
};

// Crosses the two settings, since the emptying must give the same result whether or not it
// animates and whether or not the refresh timer was running.
class EmptyingTest : public TrashCommandsTest, public ::testing::WithParamInterface<EmptyingCase> {};

TEST_P(EmptyingTest, EmptiesTheTrashAndShowsTheEmptyLook)
{
    const EmptyingCase c = GetParam();
    FillTrash(3);
    ::mkdir(TrashFile(3).c_str(), 0700);  // a folder item
    // Makes item 3 a folder with content, which a plain removal of a single entry could not
    // delete. With its info file the trash holds 3 + 1 = 4 items.
    testing_support::write_file(TrashFile(3) + "/inner", "x");
    testing_support::write_file(TrashInfo(3), "[Trash Info]\nPath=/y\nDeletionDate=2026-01-01T00:00:00\n");
    auto form = ShownGadget(c.animation, c.autoUpdate);
    SetStrip(*form, 128);
    ExpectFullLook(*form, 4);

    AnimationRecorder recorder(*form);
    Choose(form->EmptyTrashlet1);

    EXPECT_EQ(questions, QStringList{QStringLiteral("Permanently delete all 4 items in the trash?")});
    EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/info"), 0U);
    EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/files"), 0U);
    ExpectEmptyLook(*form);
    if (c.animation) {
        EXPECT_EQ(recorder.tops, StripTops(3)) << "a 128-pixel strip: 2 frames, 3 steps";
        EXPECT_TRUE(recorder.labelsAlwaysShown) << "the count stays until the animation ends";
        // The timer must rest while the steps play: a refresh would find the trash empty and could
        // replace the look in the middle.
        EXPECT_FALSE(recorder.timerEverEnabled) << "no timer refresh during the animation";
    } else {
        EXPECT_EQ(recorder.samples, 0) << "the empty look at once, no strip and no pause";
    }
    // Afterwards the timer is back to what the settings say. With auto-update off, the emptying
    // must not switch it on.
    EXPECT_EQ(form->Timer2->Enabled(), c.autoUpdate);
    EXPECT_EQ(form->Timer2->IsCounting(), c.autoUpdate);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(AnimationAndAutoUpdate, EmptyingTest,
                         ::testing::Values(EmptyingCase{true, true}, EmptyingCase{true, false},
                                           EmptyingCase{false, true}, EmptyingCase{false, false}),
                         [](const auto& info) {
                             // Becomes part of the test name, which may hold only letters, digits
                             // and underscores and must differ for each case, for example
                             // AnimationNoAutoUpdate.
                             return std::string(info.param.animation ? "Animation" : "NoAnimation") +
                                    (info.param.autoUpdate ? "AutoUpdate" : "NoAutoUpdate");
                         });

TEST_F(TrashCommandsTest, TheBuiltInStripPlaysTwelveSteps)
{
    FillTrash(2);
    auto form = ShownGadget();
    // 704 / 64 = 11 frames, hence 12 steps with tops from 0 down to -704. A built-in picture of
    // another height would need another count below.
    ASSERT_EQ(form->ImaAnime->height(), 704);
    AnimationRecorder recorder(*form);
    // The wall clock is read first and last, so its span encloses the CPU span. Only this thread's
    // CPU time counts, which is where the pauses run.
    const auto wallBefore = std::chrono::steady_clock::now();
    const auto cpuBefore = ThreadCpuTime();
    Choose(form->EmptyTrashlet1);
    const auto cpu = ThreadCpuTime() - cpuBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    EXPECT_EQ(recorder.tops, StripTops(12));
    // The pauses wait for events; they do not spin.
    EXPECT_LT(cpu, wall / 2) << "CPU " << std::chrono::duration<double>(cpu).count() << " s in "
                             << std::chrono::duration<double>(wall).count() << " s";
    EXPECT_TRUE(recorder.labelsAlwaysShown);
    ExpectEmptyLook(*form);
}

TEST_F(TrashCommandsTest, AnAlreadyEmptyTrashStillPlaysTheAnimation)
{
    FillTrash(2);
    auto form = ShownGadget();
    SetStrip(*form, 128);
    // Emptied behind the gadget's back: the display is out of date.
    FillTrash(0);
    // FillTrash(0) writes no files and removes none, so the two from the first call are deleted
    // here by hand.
    for (const auto& entry : fs::directory_iterator(root.path() + "/data/Trash/files"))
        fs::remove_all(entry.path());
    AnimationRecorder recorder(*form);
    Choose(form->EmptyTrashlet1);
    EXPECT_TRUE(questions.isEmpty()) << "nothing to ask about";
    EXPECT_EQ(recorder.tops, StripTops(3));
    ExpectEmptyLook(*form);
}

TEST_F(TrashCommandsTest, AHomeTrashThatIsALinkIsEmptiedAsItIsCounted)
{
    const std::string moved = root / "other-disk/Trash";
    fs::create_directories(moved);
    // The rename replaces the empty folder just created, which is allowed for an empty target
    // folder. The link must be in place before FillTrash, so that the items are written through
    // it.
    fs::rename(root / "data/Trash", moved);
    fs::create_directory_symlink(moved, root / "data/Trash");
    FillTrash(2);
    auto form = ShownGadget(/*animation=*/false);
    ExpectFullLook(*form, 2);
    Choose(form->EmptyTrashlet1);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Permanently delete all 2 items in the trash?")});
    ExpectEmptyLook(*form);
    EXPECT_EQ(EntriesIn(moved + "/files") + EntriesIn(moved + "/info"), 0u);
    // The link itself must survive; only what lies behind it is deleted.
    EXPECT_TRUE(fs::is_symlink(root / "data/Trash"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The Empty command is on offer but there is nothing it may delete: it says
// why in the error box instead of doing nothing.
TEST_F(TrashCommandsTest, NothingToDeleteThoughTheCommandIsOfferedIsExplained)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    } cases[] = {
        {"the only trash has a link for its files folder",
         [this] {
             const std::string files = root.path() + "/data/Trash/files";
             // The items move out of the trash and a link takes the place of the files folder.
             // Following it would delete files that lie outside the trash.
             fs::rename(files, root.path() + "/precious");
             fs::create_directory_symlink(root.path() + "/precious", files);
         },
         "The trash cannot be emptied:\n" + root.path() +
             "/data/Trash/files: A link, not a folder; this trash is left alone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillTrash(2);
        // The gadget starts while the trash is still intact, so that it counts 2 and offers the
        // command. Only then does the case spoil the folder.
        auto form = ShownGadget(/*animation=*/false);
        ExpectFullLook(*form, 2);
        c.arrange();
        errors.clear();
        Choose(form->EmptyTrashlet1);
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(errors, QStringList{QString::fromStdString(c.error)});
        EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/info"), 2u);
        // The iterator follows the link, so this counts the two files in the folder behind it and
        // shows that they were left alone.
        EXPECT_EQ(EntriesIn(root.path() + "/data/Trash/files"), 2u);
    }
}

TEST_F(TrashCommandsTest, ADropAfterEmptyingShowsTheFullLookAgain)
{
    FillTrash(1);
    auto form = ShownGadget(/*animation=*/false);
    Choose(form->EmptyTrashlet1);
    ExpectEmptyLook(*form);

    const std::string dropped = root / "dropped.txt";
    testing_support::write_file(dropped, "dropped");
    // Calls the drop handler directly with the path. The count goes to 1 with no RefreshBin in
    // between, so the drop updates the display itself.
    form->WMDropFiles({QString::fromStdString(dropped)});
    EXPECT_FALSE(fs::exists(dropped));
    ExpectFullLook(*form, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TrashCommandsTest, CommandsChosenDuringAPauseRunInTheMiddle)
{
    FillTrash(2);
    auto form = ShownGadget();
    SetStrip(*form, 128);
    // A command that fails: the recent-files list is a folder.
    ::mkdir((root.path() + "/data/recently-used.xbel").c_str(), 0700);

    AnimationRecorder recorder(*form);
    std::vector<int> topsWhenRun;
    // -64 is the second of three steps, so the commands run with a step before and a step after
    // them.
    recorder.actAtTop = -64;
    recorder.act = [&] {
        Choose(form->Lock1);
        Choose(form->ClearRecent1);
        // Read after both commands have returned: still -64 means that the animation did not move
        // on while they ran.
        topsWhenRun.push_back(form->ImaAnime->Top());
    };
    Choose(form->EmptyTrashlet1);

    EXPECT_EQ(topsWhenRun, std::vector<int>{-64}) << "the commands ran at the second step";
    EXPECT_TRUE(form->Lock1->Checked());
    EXPECT_EQ(errors.size(), 1) << "the failing command's error box, and the animation went on";
    EXPECT_EQ(recorder.tops, StripTops(3));
    ExpectEmptyLook(*form);
}

TEST_F(TrashCommandsTest, ExitDuringTheAnimationLetsItFinish)
{
    FillTrash(2);
    auto form = ShownGadget();
    SetStrip(*form, 128);
    application.SetMainForm(form.get());
    // Keeps Qt from ending the loop just because the window closes, so that the exit code comes
    // from the program's own Exit.
    QApplication::setQuitOnLastWindowClosed(false);

    AnimationRecorder recorder(*form);
    recorder.actAtTop = -64;
    recorder.act = [&] { Choose(form->Close1); };
    bool commandReturned = false;
    bool shownWhenCommandReturned = false;
    // Delays the command until application.Run() is in its loop. Chosen before Run, it would
    // finish with no main loop for Exit to end.
    QTimer::singleShot(0, form.get(), [&] {
        Choose(form->EmptyTrashlet1);
        commandReturned = true;
        // Taken in the same turn, right after the command, before the main loop can act on the
        // pending Exit.
        shownWhenCommandReturned = form->isVisible();
    });
    // Should Exit not end the loop, end it here with a code the test refuses.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    const int code = application.Run();
    watchdog.stop();
    // The setting belongs to the whole process, so it is put back for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(commandReturned);
    EXPECT_EQ(recorder.tops, StripTops(3)) << "every step played";
    EXPECT_TRUE(recorder.windowAlwaysShown) << "the window stayed on screen while the steps played";
    EXPECT_TRUE(shownWhenCommandReturned) << "with the empty look";
    EXPECT_FALSE(form->isVisible()) << "the window left the screen when the program ended";
    ExpectEmptyLook(*form);
}

TEST_F(TrashCommandsTest, AnItemThatCannotBeDeletedIsReportedOnceAndKeepsItsInfo)
{
    FillTrash(3);
    if (!MakeImmutable(TrashFile(1)))
        GTEST_SKIP() << "the temporary folder's file system has no immutable attribute (chattr +i)";
    auto form = ShownGadget();
    SetStrip(*form, 128);
    AnimationRecorder recorder(*form);
    Choose(form->EmptyTrashlet1);

    // One box for the whole emptying, with one line for the one item that failed. Only the start
    // of the line is compared, as the reason after the path depends on the system.
    ASSERT_EQ(reports.size(), 1U);
    ASSERT_EQ(reports.front().size(), 1);
    EXPECT_TRUE(reports.front().front().startsWith(QString::fromStdString(TrashFile(1)))) << reports.front().front().toStdString();
    EXPECT_TRUE(fs::exists(TrashInfo(1))) << "the item stays listed";
    EXPECT_TRUE(fs::exists(TrashFile(1)));
    EXPECT_FALSE(fs::exists(TrashInfo(0)));
    EXPECT_FALSE(fs::exists(TrashInfo(2)));
    EXPECT_EQ(recorder.samples, 0) << "items remain: no animation";
    // The display waits for the next refresh.
    ExpectFullLook(*form, 3);
    EXPECT_TRUE(form->Timer2->Enabled());
    // The display still says 3 although two items are gone; the refresh counts again and finds the
    // one left.
    form->RefreshBin();
    ExpectFullLook(*form, 1);
}

TEST_F(TrashCommandsTest, AVolumeThatWentAwayIsReportedFirstWithTheItemsLeftOnIt)
{
    // A loop-mounted volume whose trash holds items is unmounted (umount -l)
    // once the emptying has listed it and the user has confirmed: the home
    // trash is emptied, and the error box names the volume and its items
    // left, before the failures of single items. Runs in a mount namespace of
    // its own (the ctest test gadget_volume_gone), where it may mount.
    if (qEnvironmentVariable("TRASHLET_PRIVATE_MOUNTS") != QStringLiteral("1"))
        GTEST_SKIP() << "runs as gadget_volume_gone, in a mount namespace of its own";
    FillTrash(3);
    // Not a reason to skip here: without the attribute item 1 is simply deleted, and the report
    // has one line instead of two.
    const bool immutable = MakeImmutable(TrashFile(1));
    const std::string volume = root.path() + "/volume";
    const std::string image = root.path() + "/volume.img";
    fs::create_directory(volume);
    // The shell gets the image as $0 and the mount point as $1, so the paths need no quoting
    // inside the script.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("truncate -s 32M \"$0\" && mkfs.ext4 -q -F \"$0\" && mount -o loop \"$0\" \"$1\""),
                                 QString::fromStdString(image), QString::fromStdString(volume)}),
              0);
    // The per-user trash folder at the top of a volume, named after the user's id.
    const std::string trash = volume + "/.Trash-" + std::to_string(::geteuid());
    for (const char* folder : {"/files", "/info"})
        fs::create_directories(trash + folder);
    // Five items here and three in the home trash make the 8 of the question, and the same five
    // return in the report as the items left.
    for (int i = 0; i < 5; ++i) {
        testing_support::write_file(trash + "/files/v" + std::to_string(i), "v");
        testing_support::write_file(trash + "/info/v" + std::to_string(i) + ".trashinfo",
                                    "[Trash Info]\nPath=v" + std::to_string(i) + "\nDeletionDate=2024-01-01T00:00:00\n");
    }
    auto form = ShownGadget();
    SetStrip(*form, 128);
    prompts.Confirm = [&](QWidget*, const QString&, const QString& text) {
        questions << text;
        // The detaching unmount works even while something still has the volume open. Afterwards
        // the path is again the empty folder it was mounted on, so the listed items are not found
        // there.
        EXPECT_EQ(::umount2(volume.c_str(), MNT_DETACH), 0);
        return true;
    };
    Choose(form->EmptyTrashlet1);

    EXPECT_EQ(questions, QStringList {QStringLiteral("Permanently delete all 8 items in the trash?")});
    ASSERT_EQ(reports.size(), 1U);
    ASSERT_EQ(reports.front().size(), immutable ? 2 : 1) << reports.front().join('\n').toStdString();
    EXPECT_EQ(reports.front().front(), QString::fromStdString(volume) +
                                           QStringLiteral(": The volume went away during the emptying; 5 items were "
                                                          "left in its trash"));
    EXPECT_FALSE(fs::exists(TrashFile(0)));
    EXPECT_FALSE(fs::exists(TrashFile(2)));
}

TEST_F(TrashCommandsTest, AnItemTrashedUnderAListedNameWhileTheQuestionIsOpenStays)
{
    FillTrash(2);
    auto form = ShownGadget();
    SetStrip(*form, 128);
    const std::string restored = root.path() + "/restored";
    const std::string newcomer = root.path() + "/0";
    prompts.Confirm = [&](QWidget*, const QString&, const QString&) {
        // Meanwhile item 0 is restored and another file trashed under its name.
        fs::rename(TrashFile(0), restored);
        fs::remove(TrashInfo(0));
        testing_support::write_file(newcomer, "newcomer");
        // With both halves of item 0 gone its name is free, so the newcomer gets exactly the path
        // that the open question has already listed. The check makes sure that the clash really
        // takes place.
        EXPECT_EQ(trash::TrashPutter(trash::environment_from_process()).trash(newcomer).trashed_as, TrashFile(0));
        return true;
    };
    AnimationRecorder recorder(*form);
    Choose(form->EmptyTrashlet1);

    EXPECT_TRUE(reports.empty()) << "what was not listed is no failure";
    // The content tells the newcomer from the old item: deleting by listed name alone would have
    // removed it.
    EXPECT_TRUE(fs::exists(TrashFile(0)) && testing_support::read_file(TrashFile(0)) == "newcomer");
    EXPECT_TRUE(fs::exists(TrashInfo(0)));
    EXPECT_FALSE(fs::exists(TrashFile(1)));
    EXPECT_EQ(testing_support::read_file(restored), "contents");
    EXPECT_EQ(recorder.samples, 0) << "an item remains: no animation";
    form->RefreshBin();
    ExpectFullLook(*form, 1);
}

TEST_F(TrashCommandsTest, AnErrorInTheAnimationsOwnStepsClosesTheGadgetSilently)
{
    FillTrash(1);
    auto form = ShownGadget(/*animation=*/false, /*autoUpdate=*/true);
    application.SetMainForm(form.get());
    // Starting the timer again, the last step, fails.
    {
        // Timers fail to start only while this object lives, so the scope covers the command and
        // nothing else. Auto-update must be on, or the last step would have no timer to start.
        const TTimer::ExhaustedForTesting noTimers;
        Choose(form->EmptyTrashlet1);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << "no message";
    // The count is already 0, so the failure came after the display had changed to the empty look.
    EXPECT_EQ(TForm1Inspector::LastCount(*form), 0) << "the steps before it ran";
}

TEST(BackgroundJobTest, AnErrorOfTheWorkReachesTheCaller)
{
    QWidget owner;
    BackgroundJob job(&owner, QStringLiteral("Empty Trash"), QStringLiteral("Deleting..."));
    try {
        job.Run([](const BackgroundJob::Progress& progress) {
            // Reports progress before failing, so the error comes from a job that is already under
            // way.
            progress(1, 2);
            throw std::runtime_error("disk gone");
        });
        // Reached only if Run returns normally. An error of another type would pass the catch
        // below and fail the test as well.
        ADD_FAILURE() << "no error came back";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk gone");
    }
}

// ---------------------------------------------------------------- opening

TEST_F(TrashCommandsTest, DoubleClickAndOpenOpenTheTrashAndEndTheDrag)
{
    auto form = ShownGadget();
    // Events go to the window rather than to a widget, so Qt finds the control under the pointer
    // itself, as with a real mouse.
    QWindow* window = form->windowHandle();

    // On the surface and on the count: the framework hands the
    // double-click's second press on as a press, so the drag ends only with
    // its release.
    FillTrash(2);
    // The gadget started with an empty trash; the refresh brings up the count, whose label the
    // second point needs.
    form->RefreshBin();
    for (const QPoint at : {QPoint(40, 40), form->LabCnt->geometry().center()}) {
        const int before = opened;
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        EXPECT_EQ(opened, before + 1) << at.x() << "," << at.y();
        // -1 stands for no drag in progress; otherwise the value is the x of the press, as the 30
        // below shows.
        EXPECT_EQ(TForm1Inspector::DragX(*form), -1);
    }

    // From the menu while the left button holds the gadget: no drag follows.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_EQ(TForm1Inspector::DragX(*form), 30);
    Choose(form->Open1);
    // Two double-clicks and this menu command make 3.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(TForm1Inspector::DragX(*form), -1);
    const QPoint before = form->pos();
    // The pointer moves by 20 pixels each way with the button still down; a drag still alive would
    // take the window along.
    QTest::mouseMove(window, QPoint(50, 40));
    EXPECT_EQ(form->pos(), before);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------- recent documents

TEST_F(TrashCommandsTest, ClearRecentEmptiesTheListAndNothingElse)
{
    const std::string document = root / "report.txt";
    testing_support::write_file(document, "the report");
    const std::string xbel = root.path() + "/data/recently-used.xbel";
    testing_support::write_file(
        xbel, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
              "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <bookmark href=\"file://" + document + "\" added=\"2026-01-01T00:00:00Z\"\n"
              "            modified=\"2026-01-01T00:00:00Z\" visited=\"2026-01-01T00:00:00Z\">\n"
              "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>\n"
              "    </metadata></info>\n"
              "  </bookmark>\n"
              "</xbel>\n");
    FillTrash(2);
    auto form = ShownGadget();
    const QImage shownBefore = form->grab().toImage();

    Choose(form->ClearRecent1);

    QXmlStreamReader reader(QByteArray::fromStdString(testing_support::read_file(xbel)));
    QStringList elements;
    while (!reader.atEnd()) {
        // Only start tags are collected, so an emptied list yields the root element alone. The
        // loop also ends on a parse error, which is why hasError is checked after it.
        if (reader.readNext() == QXmlStreamReader::StartElement)
            elements << reader.name().toString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(elements, QStringList{QStringLiteral("xbel")}) << "no bookmarks left";
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is not installed (scripts/install-deps installs libxml2-utils)";
    // A second parser, independent of Qt, must accept the file too; with --noout it prints no
    // document and the exit code tells the result.
    EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), QString::fromStdString(xbel)}), 0);
    EXPECT_EQ(testing_support::read_file(document), "the report");
    EXPECT_TRUE(questions.isEmpty()) << "no confirmation";
    ExpectFullLook(*form, 2);
    // Compares every pixel with the picture taken before the command, which also catches changes
    // that ExpectFullLook does not look at.
    EXPECT_EQ(form->grab().toImage(), shownBefore) << "the gadget looks the same";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // A missing list stays missing.
    fs::remove(xbel);
    // Clearing with no list must neither fail nor create an empty file.
    Choose(form->ClearRecent1);
    EXPECT_FALSE(fs::exists(xbel));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
