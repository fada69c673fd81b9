/*
 * Opens the real input box and answers it from inside its own event loop. InputBox blocks until
 * the box closes, so a test first arms WhenModalShown with a step, then makes the call; the step
 * finds the child widgets by object name, acts as a user would and closes the box. The returned
 * text is compared after that. A table covers the ways to answer, and a separate test checks the
 * look, focus and owner.
 */
#include "framework/dialogs/InputBox.h"

#include "tests/dialogs/qt_print.h"
#include "tests/dialogs/modal_driver.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <string>

namespace {

using dialogs_test::Find;
using dialogs_test::WhenModalShown;

struct AnswerCase {
    const char* name;
    // Runs while InputBox is still blocked, so it must end by closing the box.
    std::function<void(QWidget* box)> answer;
    QString expected;
};

void PressKey(QWidget* box, Qt::Key key)
{
    // Sent to the edit and not to the box, so that End and Delete act on the text.
    QTest::keyClick(box->findChild<QLineEdit*>(QStringLiteral("InputBoxEdit")), key);
}

void Type(QWidget* box, const QString& text)
{
    QTest::keyClicks(box->findChild<QLineEdit*>(QStringLiteral("InputBoxEdit")), text);
}

void Click(QWidget* box, const char* button)
{
    QTest::mouseClick(box->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

class InputBoxAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The preset is fully selected, so typing replaces it; Enter takes the
// default button (OK); every way out but OK gives the preset back.
TEST_P(InputBoxAnswer, ReturnsTheEditedTextOnlyAfterOk)
{
    const AnswerCase& c = GetParam();
    // Must come before the call below, which does not return until this step has closed the box.
    WhenModalShown(c.answer);
    EXPECT_EQ(InputBox(nullptr, QStringLiteral("Interval"), QStringLiteral("Please input a Check Interval."),
                       QStringLiteral("5000")),
              c.expected);
}

// End drops the selection, so "1" lands after "5000" and gives "50001", while Delete removes the
// selected preset and OK then returns an empty text, unlike a cancel, which gives "5000". Of 300
// typed sevens the edit keeps 255.
INSTANTIATE_TEST_SUITE_P(
    Answers, InputBoxAnswer,
    ::testing::Values(
        AnswerCase{"TypeThenEnter", [](QWidget* b) { Type(b, "1500"); PressKey(b, Qt::Key_Return); }, "1500"},
        AnswerCase{"TypeThenOk", [](QWidget* b) { Type(b, "-5"); Click(b, "InputBoxOk"); }, "-5"},
        AnswerCase{"OkUnchanged", [](QWidget* b) { Click(b, "InputBoxOk"); }, "5000"},
        AnswerCase{"AppendAfterEnd", [](QWidget* b) { PressKey(b, Qt::Key_End); Type(b, "1"); PressKey(b, Qt::Key_Return); }, "50001"},
        AnswerCase{"ClearedThenOk", [](QWidget* b) { PressKey(b, Qt::Key_Delete); PressKey(b, Qt::Key_Return); }, ""},
        AnswerCase{"TypeThenCancel", [](QWidget* b) { Type(b, "1500"); Click(b, "InputBoxCancel"); }, "5000"},
        AnswerCase{"TypeThenEscape", [](QWidget* b) { Type(b, "1500"); PressKey(b, Qt::Key_Escape); }, "5000"},
        AnswerCase{"TypeThenClose", [](QWidget* b) { Type(b, "1500"); b->close(); }, "5000"},
        AnswerCase{"LongTextCutAt255", [](QWidget* b) { Type(b, QString(300, QLatin1Char('7'))); PressKey(b, Qt::Key_Return); },
                   QString(255, QLatin1Char('7'))}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(InputBox, ShowsCaptionPromptAndPresetCentredOnTheScreenOwnedByTheGadget)
{
    // Declared before the step that refers to it and alive until InputBox has returned.
    dialogs_test::OwnerWindow owner;
    WhenModalShown([&owner](QWidget* box) {
        EXPECT_EQ(box->objectName(), "InputBox");
        EXPECT_EQ(box->windowTitle(), "Objects");
        dialogs_test::ExpectOwnedBy(box, &owner.window);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        auto* prompt = Find<QLabel>(box, "InputBoxPrompt");
        auto* edit = Find<QLineEdit>(box, "InputBoxEdit");
        auto* ok = Find<QPushButton>(box, "InputBoxOk");
        auto* cancel = Find<QPushButton>(box, "InputBoxCancel");
        // Find has already recorded a failure for a missing child; this check just avoids using a
        // null pointer, and the box is still closed below.
        if (prompt && edit && ok && cancel) {
            EXPECT_EQ(prompt->text(), "Please input the number of objects.");
            EXPECT_EQ(prompt->buddy(), edit);
            EXPECT_EQ(edit->accessibleName(), prompt->text());
            EXPECT_EQ(edit->text(), "-7");
            EXPECT_EQ(edit->selectedText(), "-7");
            EXPECT_EQ(edit->maxLength(), 255);
            EXPECT_EQ(box->focusWidget(), edit);
            EXPECT_TRUE(ok->isDefault());
            EXPECT_FALSE(cancel->isDefault());
        }
        const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
        // Centres are rounded to whole pixels, so a total offset of up to 2 in x and y together is
        // accepted.
        EXPECT_LE((box->frameGeometry().center() - screenCentre).manhattanLength(), 2);
        // Closing is no OK, so the call returns its preset "-7".
        box->close();
    });
    EXPECT_EQ(InputBox(&owner.window, QStringLiteral("Objects"), QStringLiteral("Please input the number of objects."),
                       QStringLiteral("-7")),
              "-7");
}

}  // namespace
