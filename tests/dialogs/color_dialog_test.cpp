/*
 * Drives TColorDialog through the Qt colour dialog it opens and checks the integer left in Color.
 * Execute blocks while the dialog is up, so each test first registers a callback with
 * WhenModalShown; the callback inspects the dialog and closes it by accept or reject, and the
 * checks after Execute see the outcome. Custom colours are static state of QColorDialog, shared by
 * the tests in one process, while the files written are looked for under the test's own home.
 */
#include "framework/dialogs/ColorDialog.h"

#include "tests/dialogs/qt_print.h"
#include "tests/dialogs/modal_driver.h"
#include "tests/dialogs/temp_home.h"

#include <QApplication>
#include <QColorDialog>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

using dialogs_test::TempHomeTest;
using dialogs_test::WhenModalShown;

// Records a failure and returns null for any other kind of window, so callers must test the result
// before using it.
QColorDialog* AsColorDialog(QWidget* modal)
{
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "the modal window is no colour dialog";
    return dialog;
}

// Finds the button by its label, mnemonic & included, translated in QColorDialog's own context so
// that it also matches under a loaded translation.
QPushButton* AddToCustomColours(QColorDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QColorDialog::tr("&Add to Custom Colors"))
            return button;
    }
    ADD_FAILURE() << "no button to add a custom colour";
    return nullptr;
}

// Searches every slot, because the caller does not know which one the dialog filled. Comparing
// rgb() leaves out how the QColor was specified and its alpha.
bool IsCustomColour(const QColor& colour)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        if (QColorDialog::customColor(i).rgb() == colour.rgb())
            return true;
    }
    return false;
}

struct ChoiceCase {
    const char* name;
    // Color holds red in the lowest byte, then green, then blue: 0x0000FF is pure red.
    int preset;
    QColor shown;    // the dialog's colour when it opens
    QColor chosen;   // invalid: keep what is shown
    bool ok;
    int expected;    // Color afterwards
};

class ColorDialogChoice : public TempHomeTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ColorDialogChoice, PresetsThePlainColourAndTakesTheChoiceOnlyAfterOk)
{
    // The case is copied into the callback, which runs later, from inside Execute.
    const ChoiceCase c = GetParam();
    WhenModalShown([c](QWidget* modal) {
        QColorDialog* dialog = AsColorDialog(modal);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->objectName(), "ColorDialog");
        EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->currentColor().rgb(), c.shown.rgb());
        // An invalid QColor leaves the dialog untouched, which tests that OK converts the preset
        // itself back.
        if (c.chosen.isValid())
            dialog->setCurrentColor(c.chosen);
        if (c.ok)
            dialog->accept();
        else
            dialog->reject();
    });
    TColorDialog colours;
    colours.Color = c.preset;
    EXPECT_EQ(colours.Execute(nullptr), c.ok);
    EXPECT_EQ(colours.Color, c.expected);
}

// 0x01336699 opens as red 0x99, green 0x66, blue 0x33. OK rebuilds Color from those three bytes as
// 0x336699, while Cancel leaves the integer alone, top byte included. NewColour shows the byte
// order: red 0x12, green 0x34, blue 0x56 become 0x563412.
INSTANTIATE_TEST_SUITE_P(
    Choices, ColorDialogChoice,
    ::testing::Values(ChoiceCase{"RedKept", 0x0000FF, QColor(255, 0, 0), QColor(), true, 0x0000FF},
                      ChoiceCase{"NewColour", 0, QColor(0, 0, 0), QColor(0x12, 0x34, 0x56), true, 0x563412},
                      ChoiceCase{"CancelKeepsColour", 0xFFFFFF, QColor(255, 255, 255), QColor(0, 255, 0), false, 0xFFFFFF},
                      ChoiceCase{"TopByteDroppedOnOk", 0x01336699, QColor(0x99, 0x66, 0x33), QColor(), true, 0x336699},
                      ChoiceCase{"TopByteKeptOnCancel", 0x01336699, QColor(0x99, 0x66, 0x33), QColor(), false, 0x01336699}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(TempHomeTest, SystemColourIsPresetAsItsPlainValue)
{
    // The expected colour is read from the live palette, as it depends on the style and theme in
    // use.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    WhenModalShown([window](QWidget* modal) {
        if (QColorDialog* dialog = AsColorDialog(modal)) {
            EXPECT_EQ(dialog->currentColor().rgb(), window.rgb());
            dialog->accept();
        }
    });
    TColorDialog colours;
    colours.Color = int(0x80000005u);
    EXPECT_TRUE(colours.Execute(nullptr));
    // After OK the system value is replaced by the plain colour it stood for, so Color no longer
    // follows the palette.
    EXPECT_EQ(colours.Color, window.red() | window.green() << 8 | window.blue() << 16);
}

// Custom colours stay for the run, across dialogs, and reach no file.
TEST_F(TempHomeTest, CustomColoursStayForTheRunAndAreNeverSaved)
{
    const QColor custom(0x21, 0x43, 0x65);
    WhenModalShown([custom](QWidget* modal) {
        if (QColorDialog* dialog = AsColorDialog(modal)) {
            dialog->setCurrentColor(custom);
            if (QPushButton* add = AddToCustomColours(dialog))
                QTest::mouseClick(add, Qt::LeftButton);
            // Cancelling shows that an added custom colour is kept even when the dialog's choice
            // is thrown away.
            dialog->reject();
        }
    });
    TColorDialog first;
    EXPECT_FALSE(first.Execute(nullptr));
    EXPECT_TRUE(IsCustomColour(custom));

    // Starts false, so the test also fails if the callback never runs. Capturing it by reference
    // works because Execute returns before it goes out of scope.
    bool seenInSecond = false;
    WhenModalShown([&seenInSecond, custom](QWidget* modal) {
        seenInSecond = IsCustomColour(custom);
        if (QColorDialog* dialog = AsColorDialog(modal))
            dialog->accept();
    });
    TColorDialog second;
    EXPECT_TRUE(second.Execute(nullptr));
    EXPECT_TRUE(seenInSecond);

    EXPECT_EQ(EntriesUnderHome(), std::vector<std::string>{});
    // Qt's own settings point where they did before.
    EXPECT_EQ(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
              ConfigFolder() + "/QtProject.conf");
}

// The check above can see a write: without the block, Qt's colour dialog
// saves the custom colours in this HOME.
TEST_F(TempHomeTest, QtColourDialogWouldSaveCustomColoursHere)
{
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    // Creating and deleting a dialog is enough for Qt to write its settings file; it need not be
    // shown.
    delete new QColorDialog;
    EXPECT_EQ(EntriesUnderHome(), (std::vector<std::string>{".config", ".config/QtProject.conf"}));
}

}  // namespace
