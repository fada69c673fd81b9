// The configuration commands of the popup menu, chosen through their menu
// items with their dialogs driven on screen: Interval and Objects with the
// input box, Auto Update and the timer, the two colours, the tile picture,
// the About box and Exit, and what each leaves in the settings file and in
// the user's home folder.
#include "tests/gadget/GadgetFixture.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "framework/dialogs/MessageDialogs.h"
#include "tests/dialogs/modal_driver.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using dialogs_test::Find;
using dialogs_test::WhenModalShown;

// The value of `key` in the text of a settings file.
std::optional<std::string> ValueIn(const std::string& ini, const std::string& key)
{
    // With the "=" in the needle, "Color1" cannot match a longer key such as "Color10". For
    // "[Config]\nInterval=5000\n" and "Interval" the first line fails, the second starts at 9 and
    // ends at 22, and the result is the 4 characters from 18: "5000".
    const std::string needle = key + "=";
    std::size_t at = 0;
    while (at < ini.size()) {
        // A last line without a newline gives npos, which is cut to the text's size; the step past
        // `end` then ends the loop.
        const std::size_t end = std::min(ini.find('\n', at), ini.size());
        // Only the start of a line is compared and sections are ignored, so the first line with
        // the key wins. A key with nothing after "=" gives an empty string, not nullopt.
        if (ini.compare(at, needle.size(), needle) == 0)
            return ini.substr(at + needle.size(), end - at - needle.size());
        at = end + 1;
    }
    return std::nullopt;
}

// A small bitmap of one colour.
QImage Filled(QColor colour)
{
    // RGB32 pixels are opaque, so a pixel read back equals QColor::rgb() of the fill colour, alpha
    // included.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Shared steps for the command tests. A dialog opened by Choose() blocks it until the dialog
// closes, so the helper that answers the dialog must be called before Choose(), not after.
class MenuCommandsTest : public GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        // The About test expects its first line to begin with this title.
        application.SetTitle(QStringLiteral("Trashlet"));
    }

    void TearDown() override
    {
        GadgetTest::TearDown();
    }

    // Chooses the item as the menu does: its handler runs, and what it does
    // not catch goes to the error box.
    static void Choose(TMenuItem* item) { item->Action()->trigger(); }

    // For tests that need a real window on screen: mouse clicks on its window handle, or a
    // dialog's owner. The wait is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<TForm1> ShownGadget()
    {
        auto form = StartGadget();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // What the last input box showed.
    struct ShownInputBox {
        // Filled by the handler in AnswerInputBox. If no box opens, the strings stay empty and
        // presetSelected stays false, so a test that checks them fails.
        QString caption;
        QString prompt;
        QString preset;
        bool presetSelected = false;
    };

    // Answers the next input box: types `typed` over the preset (nullptr:
    // types nothing; "": deletes the preset), then clicks OK or Cancel.
    void AnswerInputBox(const char* typed, bool ok)
    {
        // Keeps apart the two cases that a plain QString would merge: nullptr becomes nullopt
        // (leave the preset alone), "" becomes an engaged empty string (delete the preset).
        const std::optional<QString> text =
            typed ? std::optional<QString>(QString::fromUtf8(typed)) : std::nullopt;
        // `text` and `ok` are captured by value, because the handler runs from a later Choose(),
        // when this function has already returned.
        WhenModalShown([this, text, ok](QWidget* modal) {
            auto* prompt = Find<QLabel>(modal, "InputBoxPrompt");
            auto* edit = Find<QLineEdit>(modal, "InputBoxEdit");
            auto* button = Find<QPushButton>(modal, ok ? "InputBoxOk" : "InputBoxCancel");
            // Closing the dialog lets the blocked Choose() return; otherwise the test would hang
            // instead of failing.
            if (!prompt || !edit || !button) {
                modal->close();
                return;
            }
            // What the box shows is recorded before any key is sent, since typing replaces the
            // preset and its selection.
            inputBox.caption = modal->windowTitle();
            inputBox.prompt = prompt->text();
            inputBox.preset = edit->text();
            inputBox.presetSelected = edit->selectedText() == edit->text();
            // An empty text needs a Delete key press: keyClicks with no characters would send
            // nothing and leave the preset in place.
            if (text) {
                // Typing replaces the selection, as it does for a user.
                if (text->isEmpty())
                    QTest::keyClick(edit, Qt::Key_Delete);
                else
                    QTest::keyClicks(edit, *text);
                // Proves that the field took the text as typed. For "-5" or " 5" the refusal must
                // come from the command after OK, not from an edit that swallows characters.
                EXPECT_EQ(edit->text(), *text);
            }
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    // Confirms the next picture dialog with `path` typed as the file name.
    static void ChoosePicture(const QString& path)
    {
        // Finds the name field by the object name it has in Qt's own widget dialog.
        WhenModalShown([path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!dialog || !edit) {
                ADD_FAILURE() << "no picture dialog with a file name field";
                modal->close();
                return;
            }
            // The callers pass a full path, so the choice does not depend on the folder the dialog
            // opened in. Return then confirms it as a user would.
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

    // Closes the popup menu as soon as it opens.
    static void CloseMenuWhenItOpens(int attemptsLeft = 200)
    {
        // Polls every 10 ms, because the click that opens the menu may not return while the menu
        // is up; the timer still fires in the menu's event loop. With 200 attempts left it looks
        // 201 times, about two seconds, and then stops. Call it before the click.
        QTimer::singleShot(10, [attemptsLeft] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            else if (attemptsLeft > 0)
                CloseMenuWhenItOpens(attemptsLeft - 1);
        });
    }

    int beeps = 0;
    // Declared after `beeps`, so it is destroyed first and its lambda never counts into a dead
    // member.
    const BeepSinkForTesting beepSink{[this] { ++beeps; }};
    ShownInputBox inputBox;
};

// ---------------------------------------------------------------------------
// Interval and Objects

enum class Box { Interval, Objects };

// One answer to an input box and all its expected effects. In the table a beep and an error text
// exclude each other: a minus sign or a blank beeps, an empty or too large entry brings the error
// box.
struct AnswerCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    Box box;
    const char* stored;      // the key's value in the settings file at start-up
    const char* typed;       // typed over the preset; nullptr: nothing typed
    bool ok;                 // OK, else Cancel
    const char* preset;      // what the box shows
    int beeps;
    const char* error;       // the error box's text; "" for none
    const char* saved;       // the key's value after a save; nullptr: the file is untouched
    // 64 bits wide, because the column holds both the unsigned interval 4294967295 and the
    // negative limit -3.
    std::int64_t value;      // the interval or the limit afterwards
};

class InputBoxAnswerTest : public MenuCommandsTest, public ::testing::WithParamInterface<AnswerCase> {};

// Runs one scenario for both commands: start with a file that holds a single key, answer the box,
// then compare the box, the beeps, the errors, the file and the live value. A refused entry must
// leave both the file and the live value as they were.
TEST_P(InputBoxAnswerTest, AcceptsDigitsOnlyAndSavesWhatItAccepts)
{
    const AnswerCase& c = GetParam();
    const bool interval = c.box == Box::Interval;
    // The settings key is "Object", although the menu item and the caption say "Objects".
    const std::string key = interval ? "Interval" : "Object";
    const std::string before = "[Config]\n" + key + "=" + c.stored + "\n";
    // Must come before StartGadget(), as the preset the box shows is the value stored here.
    WriteSettings(before);
    auto form = StartGadget();

    AnswerInputBox(c.typed, c.ok);
    Choose(interval ? form->Interval1 : form->Objects1);

    EXPECT_EQ(inputBox.caption, interval ? QStringLiteral("Interval") : QStringLiteral("Objects"));
    EXPECT_EQ(inputBox.prompt, interval ? QStringLiteral("Please input a Check Interval.")
                                        : QStringLiteral("Please input the number of objects."));
    EXPECT_EQ(inputBox.preset, QString::fromLatin1(c.preset));
    EXPECT_TRUE(inputBox.presetSelected);
    EXPECT_EQ(beeps, c.beeps);
    if (*c.error)
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)});
    else
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();

    // Read after the command but before the gadget is destroyed, so a save made on closing could
    // not be mistaken for the command's own.
    const std::string after = ReadSettings();
    if (c.saved) {
        EXPECT_EQ(ValueIn(after, key), c.saved);
        // "Left" was not in the starting file, so finding it now shows that the whole
        // configuration was written, not just the changed key.
        EXPECT_TRUE(ValueIn(after, "Left")) << "every key is written";
    } else {
        // The whole text is compared, so even a rewrite with the same value would show by its
        // added keys.
        EXPECT_EQ(after, before) << "nothing saved";
    }
    if (interval)
        EXPECT_EQ(form->Timer2->Interval(), static_cast<std::uint32_t>(c.value));
    else
        EXPECT_EQ(TForm1Inspector::ObjectLimit(*form), c.value);
}

// Gives the null in the `saved` column a readable name, so that it is not confused with the null
// in `typed`.
constexpr const char* kNoSave = nullptr;

// The limits meet at 2147483647, accepted, and 2147483648, refused. A stored interval of -1 is
// shown as 4294967295 (2^32 - 1), so OK on the untouched preset already exceeds the range. Cancel
// still runs the check and the save on the old value: 5000 is written again, while a limit of -3
// beeps for its minus sign. "007" is saved as "7", so the number is stored, not the typed text.
INSTANTIATE_TEST_SUITE_P(
    Answers, InputBoxAnswerTest,
    ::testing::Values(
        AnswerCase{"Interval1500", Box::Interval, "5000", "1500", true, "5000", 0, "", "1500", 1500},
        AnswerCase{"IntervalCancelSavesTheUnchangedValue", Box::Interval, "5000", nullptr, false, "5000", 0, "",
                   "5000", 5000},
        AnswerCase{"IntervalMinusFiveBeeps", Box::Interval, "5000", "-5", true, "5000", 1, "", kNoSave, 5000},
        AnswerCase{"IntervalBlankBeforeFiveBeeps", Box::Interval, "5000", " 5", true, "5000", 1, "", kNoSave, 5000},
        AnswerCase{"IntervalEmptyIsNoInteger", Box::Interval, "5000", "", true, "5000", 0,
                   "'' is not a valid integer value.", kNoSave, 5000},
        AnswerCase{"IntervalAboveInt32IsNoInteger", Box::Interval, "5000", "2147483648", true, "5000", 0,
                   "'2147483648' is not a valid integer value.", kNoSave, 5000},
        AnswerCase{"IntervalInt32MaxAccepted", Box::Interval, "5000", "2147483647", true, "5000", 0, "",
                   "2147483647", 2147483647},
        AnswerCase{"NegativeIntervalShownUnsignedFailsOnOk", Box::Interval, "-1", nullptr, true, "4294967295", 0,
                   "'4294967295' is not a valid integer value.", kNoSave, 4294967295},
        AnswerCase{"Objects1500", Box::Objects, "30", "1500", true, "30", 0, "", "1500", 1500},
        AnswerCase{"ObjectsCancelSavesTheUnchangedValue", Box::Objects, "30", nullptr, false, "30", 0, "", "30",
                   30},
        AnswerCase{"ObjectsLeadingZerosAccepted", Box::Objects, "30", "007", true, "30", 0, "", "7", 7},
        AnswerCase{"ObjectsMinusFiveBeeps", Box::Objects, "30", "-5", true, "30", 1, "", kNoSave, 30},
        AnswerCase{"ObjectsBlankBeforeFiveBeeps", Box::Objects, "30", " 5", true, "30", 1, "", kNoSave, 30},
        AnswerCase{"ObjectsEmptyIsNoInteger", Box::Objects, "30", "", true, "30", 0,
                   "'' is not a valid integer value.", kNoSave, 30},
        AnswerCase{"ObjectsAboveInt32IsNoInteger", Box::Objects, "30", "2147483648", true, "30", 0,
                   "'2147483648' is not a valid integer value.", kNoSave, 30},
        AnswerCase{"NegativeLimitShownSignedBeepsOnOk", Box::Objects, "-3", nullptr, true, "-3", 1, "", kNoSave,
                   -3},
        AnswerCase{"NegativeLimitBeepsOnCancel", Box::Objects, "-3", nullptr, false, "-3", 1, "", kNoSave, -3}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture is chosen again only when the count differs from the last one seen. With 7 items and
// a new limit of 5 the old picture therefore stays, although 7 is above the limit.
TEST_F(MenuCommandsTest, NewObjectLimitShowsOnlyWhenTheTotalChanges)
{
    // No settings are written here, so the default limit applies; the ASSERT below confirms that 7
    // items do not yet reach it.
    SetTrashItems(7);
    auto form = ShownGadget();
    ASSERT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture());

    AnswerInputBox("5", true);
    Choose(form->Objects1);
    ASSERT_EQ(TForm1Inspector::ObjectLimit(*form), 5);
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture()) << "no refresh after the command";

    // A right-click recounts, but the total is still 7.
    CloseMenuWhenItOpens();
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(32, 32));
    EXPECT_EQ(form->ImaGomi->Picture(), form->ImaFull->Picture()) << "the right-click applied the limit";

    // One later count and the image component whose picture the gadget must then show.
    struct Later {
        int total;
        const TImage* shows;
    };
    // Each total differs from the one before (7, 5, 4, 9, 1), so each refresh chooses again. With
    // the limit 5, totals 5 and 9 show ImaFull2, and 4 and 1 show ImaFull: reaching the limit is
    // enough.
    for (const Later later : {Later{5, form->ImaFull2}, Later{4, form->ImaFull}, Later{9, form->ImaFull2},
                              Later{1, form->ImaFull}}) {
        SetTrashItems(later.total);
        form->RefreshBin();
        EXPECT_EQ(form->ImaGomi->Picture(), later.shows->Picture()) << "total " << later.total;
    }
}

// ---------------------------------------------------------------------------
// Auto Update and the timer

TEST_F(MenuCommandsTest, AutoUpdateTogglesTimerAndCheckMarkAndSaves)
{
    // Starts with the timer off, so the first choice must switch it on and the second must bring
    // back the starting state.
    WriteSettings("[Config]\nAutoUpdate=0\nInterval=5000\n");
    auto form = StartGadget();

    Choose(form->AutoUpdate1);
    EXPECT_TRUE(form->Timer2->Enabled());
    // Checked besides Enabled(), as the property alone would not show that the timer really runs.
    EXPECT_TRUE(form->Timer2->IsCounting());
    EXPECT_TRUE(form->AutoUpdate1->Checked());
    EXPECT_EQ(ValueIn(ReadSettings(), "AutoUpdate"), "1");

    Choose(form->AutoUpdate1);
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_FALSE(form->Timer2->IsCounting());
    EXPECT_FALSE(form->AutoUpdate1->Checked());
    EXPECT_EQ(ValueIn(ReadSettings(), "AutoUpdate"), "0");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MenuCommandsTest, AnimationTogglesItsCheckMarkAndSaves)
{
    WriteSettings("[Config]\nAnime=1\n");
    auto form = StartGadget();
    Choose(form->Anime1);
    EXPECT_FALSE(form->Anime1->Checked());
    EXPECT_EQ(ValueIn(ReadSettings(), "Anime"), "0");
    Choose(form->Anime1);
    EXPECT_TRUE(form->Anime1->Checked());
    EXPECT_EQ(ValueIn(ReadSettings(), "Anime"), "1");
}

// The timer is started before the check mark is set and the file is written, so a failed start
// leaves both as they were.
TEST_F(MenuCommandsTest, AutoUpdateWithoutATimerLeavesCheckMarkAndFile)
{
    const std::string before = "[Config]\nAutoUpdate=0\nInterval=5000\n";
    WriteSettings(before);
    auto form = StartGadget();
    // Created after the gadget so that start-up is not affected; timers cannot be started for as
    // long as this object lives.
    const TTimer::ExhaustedForTesting noTimers;

    Choose(form->AutoUpdate1);

    EXPECT_EQ(errors, QStringList{QStringLiteral("Not enough timers available.")});
    EXPECT_FALSE(form->AutoUpdate1->Checked());
    EXPECT_FALSE(form->Timer2->IsCounting());
    EXPECT_EQ(ReadSettings(), before);
}

// Here the failure comes halfway: the new interval is already set when restarting the timer fails,
// and the error skips the save. The gadget then holds 1500 while the file still says 5000.
TEST_F(MenuCommandsTest, IntervalWithoutATimerKeepsTheNewIntervalStoppedAndUnsaved)
{
    const std::string before = "[Config]\nAutoUpdate=1\nInterval=5000\n";
    WriteSettings(before);
    auto form = StartGadget();
    // Without a running timer at the start, the stopped one below would prove nothing.
    ASSERT_TRUE(form->Timer2->IsCounting());
    const TTimer::ExhaustedForTesting noTimers;

    AnswerInputBox("1500", true);
    Choose(form->Interval1);

    EXPECT_EQ(errors, QStringList{QStringLiteral("Not enough timers available.")});
    EXPECT_EQ(form->Timer2->Interval(), 1500u);
    EXPECT_FALSE(form->Timer2->IsCounting());
    // The check mark stays although nothing counts any more: the Interval command does not touch
    // it.
    EXPECT_TRUE(form->AutoUpdate1->Checked());
    EXPECT_EQ(ReadSettings(), before);
}

// ---------------------------------------------------------------------------
// Colours

struct ColourCase {
    const char* name;
    int item;              // 1: Color1 and LabCnt, 2: Color2 and LabCnt2
    // Written to the file in decimal, whatever form the table uses: 0x0000FF becomes 255.
    std::int64_t stored;   // the key's value in the settings file
    QColor preset;         // what the dialog opens with
    QColor choice;         // set in the dialog before OK; invalid: Cancel
    // Red is in the low byte and blue in the high one, the reverse of Qt's order: QColor(0, 0,
    // 255) gives 0xFF0000.
    int result;            // the label's colour afterwards, and the saved value
};

class ColourCommandTest : public MenuCommandsTest, public ::testing::WithParamInterface<ColourCase> {};

// Unlike a refused input box, a cancelled colour dialog still saves. What differs is the value:
// the chosen colour after OK, the stored one unchanged after Cancel.
TEST_P(ColourCommandTest, PresetsTheLabelsColourAndSavesOnOkAndCancel)
{
    const ColourCase& c = GetParam();
    const std::string key = c.item == 1 ? "Color1" : "Color2";
    WriteSettings("[Config]\n" + key + "=" + std::to_string(c.stored) + "\n");
    auto form = StartGadget();
    TLabel* label = c.item == 1 ? form->LabCnt : form->LabCnt2;

    QColor shown;
    // Capturing by reference is fine here, because the handler runs inside the Choose() below,
    // while these locals are alive.
    WhenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "no colour dialog";
            modal->close();
            return;
        }
        // Must be read before setCurrentColor, or the test would see its own choice instead of the
        // preset.
        shown = dialog->currentColor();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        if (c.choice.isValid()) {
            dialog->setCurrentColor(c.choice);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        } else {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        }
    });
    Choose(c.item == 1 ? form->Color1 : form->Color2);

    // rgb() compares the packed values, so two QColor objects that differ only in their internal
    // form still match.
    EXPECT_EQ(shown.rgb(), c.preset.rgb());
    EXPECT_EQ(label->FontColor(), c.result);
    const std::string after = ReadSettings();
    EXPECT_EQ(ValueIn(after, key), std::to_string(c.result));
    EXPECT_TRUE(ValueIn(after, "Left")) << "every key is written, OK or Cancel";
    EXPECT_TRUE(errors.isEmpty());
}

// Packs a colour as the label stores it. For (0x12, 0x34, 0x56): 0x12 | 0x3400 | 0x560000 =
// 0x563412.
int AsColorRef(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

// White reads the same in either byte order, so Color2Ok picks three different bytes to catch a
// swap. The system colour -2147483640 is 0x80000008, the high bit plus index 8; Cancel must keep
// that number rather than the colour it resolves to.
INSTANTIATE_TEST_SUITE_P(
    Choices, ColourCommandTest,
    ::testing::Values(
        ColourCase{"Color1Ok", 1, 0x0000FF, QColor(255, 0, 0), QColor(0, 0, 255), 0xFF0000},
        ColourCase{"Color1CancelKeepsTheColour", 1, 0x0000FF, QColor(255, 0, 0), QColor(), 0x0000FF},
        ColourCase{"Color2Ok", 2, 0xFFFFFF, QColor(255, 255, 255), QColor(0x12, 0x34, 0x56), 0x563412},
        ColourCase{"Color2CancelKeepsTheColour", 2, 0xFFFFFF, QColor(255, 255, 255), QColor(), 0xFFFFFF},
        // The window text colour by its system index: the dialog shows it
        // resolved, and OK gives the label the plain value.
        ColourCase{"SystemColourResolvedOnOk", 2, -2147483640,
                   QApplication::palette().color(QPalette::Active, QPalette::Text),
                   QApplication::palette().color(QPalette::Active, QPalette::Text),
                   AsColorRef(QApplication::palette().color(QPalette::Active, QPalette::Text))},
        ColourCase{"SystemColourKeptOnCancel", 2, -2147483640,
                   QApplication::palette().color(QPalette::Active, QPalette::Text), QColor(), -2147483640}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Tile picture

enum class Contents { Bitmap, Garbage, None };

// A picture file to choose and the outcome. Contents is what is really written to disk, whatever
// the extension says; with None no file is created.
struct TileCase {
    const char* name;
    const char* file;
    Contents contents;
    const char* error;  // "" when the picture loads; "%s" stands for the full name
};

class TilePictureTest : public MenuCommandsTest, public ::testing::WithParamInterface<TileCase> {
protected:
    // A fixture member, so the folder outlives the gadget, which is a local of the test body.
    testing_support::TempDir pictures;
};

// Starts from a valid green tile, so that "kept" and "replaced" can be told apart. A failed load
// must change neither the path nor the picture.
TEST_P(TilePictureTest, LoadsByExtensionOrKeepsTheOldTile)
{
    const TileCase& c = GetParam();
    const QString folder = QString::fromStdString(pictures.path());
    const QString oldTile = folder + QStringLiteral("/old.bmp");
    ASSERT_TRUE(Filled(Qt::green).save(oldTile, "BMP"));
    const std::string before = "[Config]\nTile=" + oldTile.toStdString() + "\n";
    WriteSettings(before);
    auto form = StartGadget();
    ASSERT_EQ(TForm1Inspector::TilePath(*form), oldTile);
    // Copied before the command, to be compared with the component's picture after a failed load.
    const QImage oldPicture = form->ImaTile->Picture();

    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.file);
    // tile.jpg also gets real bitmap data, so its refusal can come only from the extension, not
    // from the contents.
    if (c.contents == Contents::Bitmap)
        ASSERT_TRUE(Filled(Qt::red).save(path, "BMP"));
    else if (c.contents == Contents::Garbage)
        testing_support::write_file(path.toStdString(), "not a picture at all");

    ChoosePicture(path);
    Choose(form->TilePicture1);

    // The colour commands save at once; this one leaves the new path in memory until some other
    // command saves.
    EXPECT_EQ(ReadSettings(), before) << "the command itself saves nothing";
    if (!*c.error) {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(TForm1Inspector::TilePath(*form), path);
        EXPECT_EQ(form->ImaTile->Picture().pixel(0, 0), QColor(Qt::red).rgb());
        // The path reaches the file with the next save.
        Choose(form->Lock1);
        EXPECT_EQ(ValueIn(ReadSettings(), "Tile"), path.toStdString());
    } else {
        // Messages without "%s" pass through replace() unchanged; only the missing file names its
        // path.
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error).replace(QStringLiteral("%s"), path)});
        EXPECT_EQ(TForm1Inspector::TilePath(*form), oldTile);
        EXPECT_EQ(form->ImaTile->Picture(), oldPicture);
    }
}

// TILE.BMP must load like tile.bmp, so the extension is matched without regard to case. The broken
// files have a known extension and fail only when their contents are read, each with the message
// of its own format.
INSTANTIATE_TEST_SUITE_P(
    Files, TilePictureTest,
    ::testing::Values(TileCase{"LowerCaseBmp", "tile.bmp", Contents::Bitmap, ""},
                      TileCase{"UpperCaseBmp", "TILE.BMP", Contents::Bitmap, ""},
                      TileCase{"JpgRefusedWithoutFullStop", "tile.jpg", Contents::Bitmap,
                               "Unknown picture file extension (.jpg)"},
                      TileCase{"MissingFile", "missing.bmp", Contents::None, "Cannot open file %s."},
                      TileCase{"BrokenBitmap", "broken.bmp", Contents::Garbage, "Bitmap image is not valid."},
                      TileCase{"BrokenIcon", "broken.ico", Contents::Garbage, "Icon image is not valid."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// About and Exit

TEST_F(MenuCommandsTest, AboutBeepsThenShowsTitleLineEmptyLineAndTheApplicationIcon)
{
    const QIcon appIcon(QStringLiteral(":/images/trashlet.png"));
    // A null icon would give two empty images below, which compare equal and prove nothing.
    ASSERT_FALSE(appIcon.isNull());
    QApplication::setWindowIcon(appIcon);
    auto form = StartGadget();

    // Tells three outcomes apart: -1 if the box never opened, 0 if it opened before the beep, 1 if
    // the beep came first.
    int beepsBeforeTheBox = -1;
    QString caption;
    QString text;
    QImage icon;
    WhenModalShown([&](QWidget* modal) {
        beepsBeforeTheBox = beeps;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            ADD_FAILURE() << "no message box";
            modal->close();
            return;
        }
        // Copied out while the box exists; it must be gone once Choose() returns, as the loop over
        // the top-level windows checks.
        caption = box->windowTitle();
        text = box->text();
        icon = box->iconPixmap().toImage();
        EXPECT_EQ(box->buttons().size(), 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    Choose(form->About1);

    EXPECT_EQ(beepsBeforeTheBox, 1);
    EXPECT_EQ(caption, QStringLiteral("About"));
    // split() keeps empty parts, so the blank line counts: "a\n\nb" gives 3 parts with an empty
    // one in the middle.
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Trashlet ver 1.0"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].contains(QStringLiteral("the Trashlet developers"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("MIT licence"))) << lines[2].toStdString();
    // QImage's comparison also takes the pixel format into account, so both sides are converted to
    // the same one first.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
              appIcon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32));
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_NE(window->objectName(), QStringLiteral("AboutBox")) << "the box is released";
    // The window icon belongs to the whole application, so it is reset for the tests that follow.
    QApplication::setWindowIcon(QIcon());
}

// Runs the real event loop through application.Run() and checks that Close1 ends it with code 0.
TEST_F(MenuCommandsTest, ExitClosesTheMainWindowAndEndsTheEventLoop)
{
    auto form = ShownGadget();
    application.SetMainForm(form.get());
    // As in the program: only closing the gadget window ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);

    // A zero timer fires only once the loop is running. Chosen before Run(), Close1 would have no
    // loop to end.
    QTimer::singleShot(0, form.get(), [&] { Choose(form->Close1); });
    // Should Exit not end the loop, end it here with a code the test refuses.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // Five seconds at most; the code 99 then fails the check for 0, so a broken Exit shows as a
    // failure and not as a hang.
    watchdog.start(5000);
    const int code = application.Run();
    watchdog.stop();

    // Both settings outlive this test: quitting on the last window goes back to Qt's default, and
    // the main form is cleared before `form` is destroyed, so no dangling pointer stays behind.
    QApplication::setQuitOnLastWindowClosed(true);
    application.SetMainForm(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

// ---------------------------------------------------------------------------
// Files in the user's home

// Points HOME, the XDG folders and Qt's user-scope settings at an empty
// folder, so that anything the toolkit would remember lands there.
class TemporaryHome final {
public:
    TemporaryHome()
        : home_("HOME", folder_.path())
        , config_("XDG_CONFIG_HOME", folder_ / ".config")
        , cache_("XDG_CACHE_HOME", folder_ / ".cache")
        , savedNative_(UserFolder(QSettings::NativeFormat))
        , savedIni_(UserFolder(QSettings::IniFormat))
    {
        // Qt reads XDG_CONFIG_HOME once per run: set its folders here too.
        const QString config = QString::fromStdString(folder_ / ".config");
        // setPath works for the whole process and affects QSettings objects created afterwards, so
        // this object must exist before the dialogs under test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

    // The body runs before the members are destroyed, so Qt's settings paths no longer point into
    // folder_ when it goes.
    ~TemporaryHome()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, savedNative_);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, savedIni_);
    }

    // Lists folders as well as files, with paths relative to the temporary home, so even an empty
    // folder left by a dialog counts as a trace.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
            entries.push_back(std::filesystem::relative(entry.path(), folder_.path()).string());
        return entries;
    }

private:
    static QString UserFolder(QSettings::Format format)
    {
        // Qt has no getter to match setPath, so the folder is taken from the file name that a
        // QSettings object would use: a file directly inside the user folder gives that folder as
        // its absolutePath().
        return QFileInfo(QSettings(format, QSettings::UserScope, QStringLiteral("QtProject")).fileName())
            .absolutePath();
    }

    // Must stay the first member: the guards below are initialised from its path, and members are
    // set up in declaration order and destroyed in reverse.
    testing_support::TempDir folder_;
    testing_support::EnvGuard home_;
    testing_support::EnvGuard config_;
    testing_support::EnvGuard cache_;
    QString savedNative_;
    QString savedIni_;
};

// Uses the dialogs one after another in a single gadget, then checks both sides: the settings have
// the new values, and the temporary home is still empty.
TEST_F(MenuCommandsTest, EveryDialogLeavesNothingInHomeButTheSettingsFileIsWritten)
{
    // A folder of its own outside the temporary home, or the test's own picture would appear among
    // the entries.
    testing_support::TempDir pictures;
    const QString tile = QString::fromStdString(pictures / "tile.bmp");
    ASSERT_TRUE(Filled(Qt::blue).save(tile, "BMP"));
    // Created before the gadget, so that anything written from start-up onwards would land in the
    // watched folder.
    const TemporaryHome home;
    auto form = ShownGadget();

    AnswerInputBox("1500", true);
    Choose(form->Interval1);

    // A custom colour, which Qt's colour dialog would otherwise remember.
    WhenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(10, 20, 30));
        // QColorDialog offers no access to this button, so it is found by its label, looked up
        // through Qt's own translation to match in any language.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QColorDialog::tr("&Add to Custom Colors"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Shows that the colour really reached the first custom slot; without that, an empty home
        // would prove nothing about remembered colours.
        EXPECT_EQ(QColorDialog::customColor(0).rgb(), QColor(10, 20, 30).rgb());
        dialog->accept();
    });
    Choose(form->Color1);

    ChoosePicture(tile);
    Choose(form->TilePicture1);

    WhenModalShown([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        else
            modal->close();
    });
    Choose(form->About1);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TForm1Inspector::TilePath(*form), tile);
    const std::string settings = ReadSettings();
    EXPECT_EQ(ValueIn(settings, "Interval"), "1500");
    // 10, 20, 30 are 0x0A, 0x14, 0x1E, and with blue in the high byte they make 0x1E140A.
    EXPECT_EQ(ValueIn(settings, "Color1"), std::to_string(0x1E140A));
    EXPECT_EQ(home.Entries(), std::vector<std::string>{});
}

// Each command's dialog carries its own caption and belongs to the gadget
// (in front of it, no taskbar button of its own). The colour and picture
// dialogs are Qt's here, with Qt's captions.
struct OwnedDialogCase {
    const char* name;
    // A pointer to member, because the table is built before a gadget exists; each test applies it
    // to its own form.
    TMenuItem* TForm1::*item;
    const char* caption;
};

class MenuDialogOwner : public MenuCommandsTest, public ::testing::WithParamInterface<OwnedDialogCase> {};

TEST_P(MenuDialogOwner, TheDialogIsTheGadgetsAndCarriesItsCaption)
{
    const OwnedDialogCase c = GetParam();
    auto form = ShownGadget();
    // The checks on the dialog sit in the handler, so if no dialog opened they would be skipped
    // without a failure; this flag makes that case fail.
    bool shown = false;
    WhenModalShown([&](QWidget* modal) {
        shown = true;
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8(c.caption));
        dialogs_test::ExpectOwnedBy(modal, form.get());
        // reject() ends the dialog as Cancel does, so the blocked Choose() returns; a window that
        // is not a QDialog is closed instead.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    // For the About case, &TForm1::About1 applied to this form is form->About1.
    Choose((*form).*c.item);
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MenuDialogOwner,
    ::testing::Values(OwnedDialogCase{"Interval", &TForm1::Interval1, "Interval"},
                      OwnedDialogCase{"Objects", &TForm1::Objects1, "Objects"},
                      OwnedDialogCase{"About", &TForm1::About1, "About"},
                      OwnedDialogCase{"Color1", &TForm1::Color1, "Select Color"},
                      OwnedDialogCase{"Color2", &TForm1::Color2, "Select Color"},
                      OwnedDialogCase{"TilePicture", &TForm1::TilePicture1, "Open"}),
    [](const ::testing::TestParamInfo<OwnedDialogCase>& info) { return std::string(info.param.name); });

}  // namespace
