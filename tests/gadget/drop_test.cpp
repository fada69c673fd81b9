// Files and folders dropped on the shown gadget through real drag events:
// one confirmation, the items in the trash in the order of the drop, the
// count at once, refused drops, links, items that fail, volumes without a
// trash, and the drop target after the window was replaced.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "gadget/linux/BackgroundJob.h"
#include "gadget/linux/TrashPrompts.h"
#include "tests/dialogs/modal_driver.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/mount.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs a command through the shell; its output, or nothing when it failed.
std::optional<std::string> Output(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// An attribute set with chattr for the life of the object.
class ImmutableGuard final {
public:
    explicit ImmutableGuard(std::string path) : path_(std::move(path))
    {
        set_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~ImmutableGuard()
    {
        if (set_)
            std::system(("chattr -i '" + path_ + "'").c_str());
    }
    ImmutableGuard(const ImmutableGuard&) = delete;
    ImmutableGuard& operator=(const ImmutableGuard&) = delete;
    bool set() const { return set_; }

private:
    std::string path_;
    bool set_ = false;
};

// A memory file system mounted for the life of the object.
class TmpfsGuard final {
public:
    explicit TmpfsGuard(std::string dir) : dir_(std::move(dir))
    {
        fs::create_directories(dir_);
        mounted_ = ::mount("none", dir_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~TmpfsGuard()
    {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsGuard(const TmpfsGuard&) = delete;
    TmpfsGuard& operator=(const TmpfsGuard&) = delete;
    bool mounted() const { return mounted_; }
    bool MakeReadOnly() { return ::mount("none", dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string dir_;
    bool mounted_ = false;
};

class DropTest : public GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        // The trash operations find the home trash through the environment,
        // the count through the fixture's: both name the same folder.
        dataHome.emplace("XDG_DATA_HOME", root.path() + "/data");
        drops = root.path() + "/drops";
        fs::create_directories(drops);
        prompts.Confirm = [this](QWidget*, const QString& caption, const QString& text) {
            questions << caption + QStringLiteral(": ") + text;
            return confirm;
        };
        prompts.ItemFailed = [this](QWidget*, const QString& path, const QString&) {
            failedItems << path;
            return failureChoice;
        };
        prompts.DeleteForGood = [this](QWidget*, const QString& path, const QString&) {
            deleteQuestions << path;
            return deleteForGood;
        };
    }

    void TearDown() override
    {
        GadgetTest::TearDown();
    }

    std::unique_ptr<TForm1> ShownGadget()
    {
        WriteSettings("[Config]\nLeft=100\nTop=100\nAutoUpdate=0\n");
        auto form = StartGadget();
        application.SetMainForm(form.get());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // A file (or, for names ending in "/", a folder with one file) under
    // the drop folder.
    std::string Make(const std::string& name)
    {
        const fs::path path = drops + "/" + name;
        if (name.back() == '/') {
            fs::create_directories(path);
            testing_support::write_file((path / "inside.txt").string(), "inside");
            return path.parent_path().string();
        }
        fs::create_directories(path.parent_path());
        testing_support::write_file(path.string(), "content of " + name);
        return path.string();
    }

    static QList<QUrl> Urls(const std::vector<std::string>& paths)
    {
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
        return urls;
    }

    // Drags `urls` onto the window at `at` and drops them, as the window
    // system does: enter, move, drop, then the events the drop posted. The
    // answer tells whether the gadget accepted the drag on entering;
    // `atDropReturn` what the source learnt when the drop returned to it.
    bool Drop(TForm1& form, const QList<QUrl>& urls, QPoint at = {32, 32})
    {
        QMimeData data;
        data.setUrls(urls);
        QWindow* window = form.windowHandle();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        const bool accepted = enter.isAccepted();
        QDragMoveEvent move(at + QPoint(1, 0), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(at + QPoint(1, 0)), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        atDropReturn = {drop.isAccepted(), drop.dropAction(), static_cast<int>(questions.size())};
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return accepted;
    }

    // The original paths of the items in the home trash, by their name in files/.
    std::map<std::string, std::string> Trashed() const
    {
        std::map<std::string, std::string> items;
        for (const auto& entry : fs::directory_iterator(root.path() + "/data/Trash/info")) {
            const std::string text = testing_support::read_file(entry.path().string());
            const auto at = text.find("\nPath=");
            const auto end = text.find('\n', at + 1);
            const std::string encoded = text.substr(at + 6, end - at - 6);
            std::string name = entry.path().filename().string();
            name.resize(name.size() - std::string(".trashinfo").size());
            items[name] = QUrl::fromPercentEncoding(QByteArray::fromStdString(encoded)).toStdString();
        }
        return items;
    }

    struct DropReturn {
        bool accepted = false;
        Qt::DropAction action = Qt::IgnoreAction;
        int questionsAsked = -1;
    } atDropReturn;
    std::optional<testing_support::EnvGuard> dataHome;
    std::string drops;
    bool confirm = true;
    TrashPrompts::FailureChoice failureChoice = TrashPrompts::FailureChoice::Skip;
    bool deleteForGood = false;
    QStringList questions;
    QStringList failedItems;
    QStringList deleteQuestions;
};

TEST_F(DropTest, OneConfirmedFileGoesToTheTrashAndTheCountRisesAtOnce)
{
    auto form = ShownGadget();
    ASSERT_FALSE(form->Timer2->Enabled());
    ASSERT_TRUE(form->LabCnt->isHidden());
    const std::string file = Make("report 100% #1 ü.txt");

    EXPECT_TRUE(Drop(*form, Urls({file})));

    EXPECT_EQ(questions, QStringList{QStringLiteral("Move to Trash: Move \"report 100% #1 ü.txt\" to the trash?")});
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(Trashed(), (std::map<std::string, std::string>{{"report 100% #1 ü.txt", file}}));
    EXPECT_EQ(testing_support::read_file(root.path() + "/data/Trash/files/report 100% #1 ü.txt"),
              "content of report 100% #1 ü.txt");
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("1"));
    EXPECT_FALSE(form->LabCnt->isHidden());
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture());
    const auto listed = Output("trash-list");
    ASSERT_TRUE(listed) << "trash-list failed or is not installed (scripts/install-deps installs trash-cli)";
    EXPECT_NE(listed->find(" " + file + "\n"), std::string::npos) << *listed;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The source is told the drop is done (a copy: the gadget moves the files
// itself) before the question is asked, so it never waits for the answer.
TEST_F(DropTest, TheDropReturnsToItsSourceBeforeTheQuestionIsAsked)
{
    auto form = ShownGadget();
    const std::string file = Make("a.txt");

    EXPECT_TRUE(Drop(*form, Urls({file})));

    EXPECT_TRUE(atDropReturn.accepted);
    EXPECT_EQ(atDropReturn.action, Qt::CopyAction);
    EXPECT_EQ(atDropReturn.questionsAsked, 0) << "asked inside the drop";
    EXPECT_EQ(questions.size(), 1) << "asked once the drop had returned";
    EXPECT_FALSE(Exists(file));
}

TEST_F(DropTest, SeveralFilesAndAFolderAskOnceAndGoInTheOrderOfTheDrop)
{
    auto form = ShownGadget();
    // Two items of one name: the first one dropped keeps the plain name.
    // One full path is longer than 255 characters, and is not shortened.
    const std::vector<std::string> items = {
        Make("one/same.txt"), Make("folder/"), Make("two/same.txt"),
        Make(std::string(120, 'd') + "/" + std::string(150, 'n') + ".txt")};
    ASSERT_GT(items.back().size(), 255u);

    EXPECT_TRUE(Drop(*form, Urls(items)));

    EXPECT_EQ(questions, QStringList{QStringLiteral("Move to Trash: Move the 4 dropped items to the trash?")});
    const auto trashed = Trashed();
    ASSERT_EQ(trashed.size(), 4u);
    EXPECT_EQ(trashed.at("same.txt"), items[0]);
    EXPECT_EQ(trashed.at("folder"), items[1]);
    EXPECT_EQ(trashed.at(std::string(150, 'n') + ".txt"), items[3]);
    for (const auto& item : items)
        EXPECT_FALSE(Exists(item)) << item;
    EXPECT_EQ(testing_support::read_file(root.path() + "/data/Trash/files/folder/inside.txt"), "inside");
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("4"));
}

TEST_F(DropTest, DecliningMovesNothingAndLeavesTheDisplay)
{
    SetTrashItems(2);
    auto form = ShownGadget();
    const QImage shown = form->ImaGomi->Picture();
    const std::vector<std::string> items = {Make("a.txt"), Make("b/")};
    confirm = false;

    EXPECT_TRUE(Drop(*form, Urls(items)));

    EXPECT_EQ(questions.size(), 1);
    for (const auto& item : items)
        EXPECT_TRUE(Exists(item)) << item;
    EXPECT_EQ(Trashed().size(), 2u);
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("2"));
    EXPECT_EQ(form->ImaGomi->Picture(), shown);
}

// A drop with anything but plain local files is refused as a whole: the drag
// is turned away on entering, and a drop that comes anyway moves nothing.
TEST_F(DropTest, ADropWithAnythingButLocalFilesIsRefusedWhole)
{
    auto form = ShownGadget();
    const std::string file = Make("keep.txt");
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(file));
    const std::vector<QList<QUrl>> refused = {
        {local, QUrl(QStringLiteral("http://example.org/keep.txt"))},
        {QUrl(QStringLiteral("trash:///x")), local},
        // Another host's file: as a local path it would name a different file.
        {QUrl(QStringLiteral("file://otherhost") + QString::fromStdString(file))},
        // A fragment is cut off by the URL parser: the path would be another file's.
        {QUrl(QStringLiteral("file://") + QString::fromStdString(file) + QStringLiteral("#.txt"))},
        {QUrl(QStringLiteral("file:keep.txt"))},
        {},
    };
    for (const auto& urls : refused) {
        SCOPED_TRACE(QUrl::toStringList(urls).join(' ').toStdString());
        EXPECT_FALSE(Drop(*form, urls));
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Exists(file));
    EXPECT_TRUE(Trashed().empty());

    // This computer by name is this computer.
    EXPECT_TRUE(Drop(*form, {QUrl(QStringLiteral("file://localhost") + QString::fromStdString(file))}));
    EXPECT_EQ(Trashed(), (std::map<std::string, std::string>{{"keep.txt", file}}));
}

// Also when the drop names it with a trailing "/", which would make the
// system follow the link to the folder.
TEST_F(DropTest, ALinkToAFolderGoesAsTheLinkAndTheFolderStays)
{
    auto form = ShownGadget();
    const std::string folder = Make("real/");
    for (const std::string slash : {"", "/"}) {
        SCOPED_TRACE("link" + slash);
        const std::string link = drops + "/link";
        fs::create_directory_symlink(folder, link);
        confirm = true;
        questions.clear();

        EXPECT_TRUE(Drop(*form, Urls({link + slash})));

        EXPECT_EQ(questions.join('|').toStdString(), "Move to Trash: Move \"link\" to the trash?");
        EXPECT_FALSE(Exists(link));
        EXPECT_EQ(testing_support::read_file(folder + "/inside.txt"), "inside");
        const auto trashed = Trashed();
        ASSERT_EQ(trashed.size(), 1u);
        const auto& [name, original] = *trashed.begin();
        EXPECT_EQ(original, link);
        EXPECT_TRUE(fs::is_symlink(root.path() + "/data/Trash/files/" + name));
        EXPECT_EQ(fs::read_symlink(root.path() + "/data/Trash/files/" + name), folder);
        fs::remove_all(root.path() + "/data/Trash/files");
        fs::remove_all(root.path() + "/data/Trash/info");
    }
}

// An item that cannot be moved asks, in the program's own dialog, whether to
// skip it or stop; the dialog stays the one in front (and takes the input)
// however long the user takes, even when the progress window is due.
struct FailureCase {
    const char* button;
    bool lastTrashed;
};

class DropFailureTest : public DropTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DropFailureTest, AnItemThatFailsAsksToSkipOrStop)
{
    const FailureCase c = GetParam();
    prompts.ItemFailed = DialogTrashPrompts().ItemFailed;
    auto form = ShownGadget();
    const std::vector<std::string> items = {Make("first.txt"), Make("locked/stuck.txt"), Make("last.txt")};
    ImmutableGuard immutable(drops + "/locked");
    if (!immutable.set())
        GTEST_SKIP() << "chattr +i does not work on " << drops << " (needs root and ext4)";

    QString asked;
    // The progress window may come first when the move is slow to reach the
    // item (a busy disk): the question is the message box.
    dialogs_test::WhenModalShown<QMessageBox>([&](QMessageBox* box) {
        QTimer::singleShot(700, [&, box] {
            EXPECT_EQ(QApplication::activeModalWidget(), box) << "another window took the input";
            asked = box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QLatin1String(c.button))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    });
    EXPECT_TRUE(Drop(*form, Urls(items)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, 5000));

    EXPECT_TRUE(asked.contains(QString::fromStdString(items[1]))) << asked.toStdString();
    EXPECT_TRUE(Exists(items[1]));
    EXPECT_FALSE(Exists(items[0]));
    EXPECT_EQ(Exists(items[2]), !c.lastTrashed);
    EXPECT_EQ(Trashed().size(), c.lastTrashed ? 2u : 1u);
    EXPECT_EQ(form->LabCnt->Caption(), QString::number(Trashed().size()));
}

INSTANTIATE_TEST_SUITE_P(Choices, DropFailureTest,
                         ::testing::Values(FailureCase{"Skip", true}, FailureCase{"Stop", false}),
                         [](const auto& info) { return std::string(info.param.button); });

// A close of the gadget while a drop is being moved (logout, Exit from the
// tray menu) lets the item being moved finish and leaves the rest in place.
TEST_F(DropTest, AClosedGadgetStopsTheDropAfterTheItemItIsOn)
{
    auto form = ShownGadget();
    const std::vector<std::string> items = {Make("locked/stuck.txt"), Make("second.txt"), Make("third.txt"),
                                            Make("fourth.txt")};
    ImmutableGuard immutable(drops + "/locked");
    if (!immutable.set())
        GTEST_SKIP() << "chattr +i does not work on " << drops << " (needs root and ext4)";
    // The close arrives while the first item's failure is being asked about.
    prompts.ItemFailed = [&](QWidget*, const QString&, const QString&) {
        form->Close();
        return TrashPrompts::FailureChoice::Skip;
    };

    EXPECT_TRUE(Drop(*form, Urls(items)));

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Trashed(), (std::map<std::string, std::string>{{"second.txt", items[1]}}));
    EXPECT_TRUE(Exists(items[2]));
    EXPECT_TRUE(Exists(items[3]));
}

// A drop or an emptying that arrives while a drop is being moved (its job
// handles events meanwhile, as XDND messages and the tray's menu do not wait
// for it) waits until that drop is done and then gets its own question, in
// the order it came: nothing starts in the middle of the job, nothing is
// moved twice or left out.
TEST_F(DropTest, DropsAndAnEmptyingThatArriveDuringADropWaitForItInTurn)
{
    // Two old entries, so that the emptying is offered (and takes them: a
    // young info file alone may be an item on its way in).
    SetTrashItems(2);
    for (const auto& entry : fs::directory_iterator(root.path() + "/data/Trash/info"))
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto form = ShownGadget();
    form->RefreshBin();
    ASSERT_TRUE(form->EmptyTrashlet1->Enabled());
    std::vector<std::string> big;
    for (int i = 0; i < 4000; ++i)
        big.push_back(Make("big/" + std::to_string(i) + ".txt"));
    const std::string second = Make("second.txt");
    const std::string third = Make("third.txt");

    bool arrivedDuringTheJob = false;
    std::vector<std::size_t> trashedWhenAsked;
    prompts.Confirm = [&](QWidget*, const QString& caption, const QString& text) {
        questions << caption + QStringLiteral(": ") + text;
        trashedWhenAsked.push_back(Trashed().size());
        if (questions.size() == 1) {
            // The first event the job handles: the others arrive then.
            QTimer::singleShot(0, form.get(), [&] {
                arrivedDuringTheJob = Exists(big.back());
                Drop(*form, Urls({second}));
                form->EmptyTrashlet1->Action()->trigger();
                Drop(*form, Urls({third}));
            });
        }
        return true;
    };

    EXPECT_TRUE(Drop(*form, Urls(big)));

    ASSERT_TRUE(arrivedDuringTheJob) << "the job was over before the others arrived";
    EXPECT_EQ(questions.join('\n').toStdString(),
              "Move to Trash: Move the 4000 dropped items to the trash?\n"
              "Move to Trash: Move \"second.txt\" to the trash?\n"
              "Empty Trash: Permanently delete all 4003 items in the trash?\n"
              "Move to Trash: Move \"third.txt\" to the trash?");
    EXPECT_EQ(trashedWhenAsked, (std::vector<std::size_t>{2, 4002, 4003, 0}));
    EXPECT_TRUE(fs::is_empty(drops + "/big"));
    EXPECT_FALSE(Exists(second));
    const auto trashed = Trashed();
    EXPECT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed.count("third.txt"), 1u);
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("1"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Long work shows the progress window, but never over an open question.
TEST(BackgroundJobTest, ProgressWindowShowsForLongWorkButNotOverAQuestion)
{
    QWidget owner;
    owner.show();
    const auto progressShown = [&] {
        const auto windows = owner.findChildren<QProgressDialog*>();
        return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
    };
    bool asking = false;
    bool shownDuringTheQuestion = false;
    bool shownLater = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        (asking ? shownDuringTheQuestion : shownLater) |= progressShown();
    });
    watch.start(20);

    BackgroundJob job(&owner, QStringLiteral("Move to Trash"), QStringLiteral("Moving items to the trash..."));
    job.Run([&](const BackgroundJob::Progress& progress) {
        progress(1, 3);
        EXPECT_TRUE(job.AskOnWindowThread([&] {
            asking = true;
            QTest::qWait(700);
            asking = false;
            return true;
        }));
        progress(2, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    });

    EXPECT_FALSE(shownDuringTheQuestion);
    EXPECT_TRUE(shownLater);
    EXPECT_FALSE(progressShown()) << "closed at the end";
}

// Until the progress window shows, the window's input waits for the job to
// end, so that a second drop or an emptying cannot start in the middle of
// it; the job's own events (timers, repaints) go on. The pointer entering
// the window stands for that input: the offscreen platform queues it as the
// display server would.
TEST(BackgroundJobTest, InputWaitsWhileTheJobRuns)
{
    QWidget owner;
    owner.setGeometry(100, 100, 64, 64);
    QCursor::setPos(10, 10);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QCoreApplication::processEvents();

    bool running = false;
    bool timerTicked = false;
    std::vector<bool> entered;  // whether the job was running, per Enter event
    struct EnterWatch final : QObject {
        std::function<void()> onEnter;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Enter)
                onEnter();
            return false;
        }
    } watch;
    watch.onEnter = [&] { entered.push_back(running); };
    owner.installEventFilter(&watch);
    QTimer::singleShot(50, &owner, [&] {
        timerTicked = true;
        QCursor::setPos(owner.geometry().center());
    });

    BackgroundJob job(&owner, QStringLiteral("Move to Trash"), QStringLiteral("Moving items to the trash..."));
    running = true;
    job.Run([](const BackgroundJob::Progress&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    running = false;
    EXPECT_TRUE(timerTicked) << "the job's timers run";
    EXPECT_EQ(entered, std::vector<bool>{}) << "no input while the job runs";
    // The next input (the pointer leaving) brings the one that waited.
    QCursor::setPos(10, 10);
    QTest::qWait(50);
    EXPECT_EQ(entered, std::vector<bool>{false}) << "the input comes once the job has ended";
}

TEST_F(DropTest, AnItemOnAReadOnlyVolumeIsKeptByTheDefaultAnswer)
{
    prompts.DeleteForGood = DialogTrashPrompts().DeleteForGood;
    TmpfsGuard volume(drops + "/volume");
    if (!volume.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string file = Make("volume/kept.txt");
    ASSERT_TRUE(volume.MakeReadOnly());
    auto form = ShownGadget();

    QString asked;
    QString defaultButton;
    dialogs_test::WhenModalShown<QMessageBox>([&](QMessageBox* box) {
        asked = box->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(Drop(*form, Urls({file})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, 5000));

    EXPECT_TRUE(asked.contains(QString::fromStdString(file)));
    EXPECT_TRUE(asked.contains(QStringLiteral("cannot be restored"))) << asked.toStdString();
    EXPECT_EQ(defaultButton, QStringLiteral("Keep"));
    EXPECT_EQ(testing_support::read_file(file), "content of volume/kept.txt");
    EXPECT_TRUE(Trashed().empty());
}

// Only the user's explicit yes deletes an item that no trash can take.
TEST_F(DropTest, AnItemNoTrashCanTakeIsDeletedOnlyWhenTheUserAgrees)
{
    TmpfsGuard volume(drops + "/volume");
    if (!volume.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // A file where the volume's trash folder would be: no trash can be made.
    testing_support::write_file(drops + "/volume/.Trash-" + std::to_string(::getuid()), "");
    auto form = ShownGadget();

    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "declined");
        deleteQuestions.clear();
        deleteForGood = agree;
        const std::string folder = Make("volume/doomed/");
        EXPECT_TRUE(Drop(*form, Urls({folder})));
        EXPECT_EQ(deleteQuestions, QStringList{QString::fromStdString(folder)});
        EXPECT_EQ(Exists(folder), !agree);
        EXPECT_TRUE(failedItems.isEmpty());
    }
    EXPECT_TRUE(Trashed().empty());
}

TEST_F(DropTest, DropsStillWorkAfterAlwaysOnTopWasToggledTwice)
{
    auto form = ShownGadget();
    form->AlwaysTop1->Action()->trigger();
    form->AlwaysTop1->Action()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::string file = Make("after.txt");

    // Over the count label this time: the children pass the drop on.
    EXPECT_TRUE(Drop(*form, Urls({file}), QPoint(5, 5)));

    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(Trashed().size(), 1u);
    EXPECT_EQ(form->LabCnt->Caption(), QStringLiteral("1"));
}

}  // namespace
