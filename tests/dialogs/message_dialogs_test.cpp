/*
 * Checks the wording rule for error texts and then the error, about and confirm boxes as they
 * appear on screen. For a box, the test arms WhenModalShown, calls the blocking function, and lets
 * the armed step inspect the QMessageBox and dismiss it by mouse, key or close. What the function
 * returns is compared once the box is gone. The about test also swaps the application's icon for a
 * plain one and puts the old one back at its end.
 */
#include "framework/dialogs/MessageDialogs.h"

#include "tests/dialogs/qt_print.h"
#include "tests/dialogs/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <string>

namespace {

using dialogs_test::WhenModalShown;

struct TextCase {
    QString message;
    QString shown;
};

class ErrorBoxTextRule : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextRule, AddsAFullStopAfterCharactersAboveTheFullStop)
{
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// What counts is the last character against '.', which is 0x2E. '/' is 0x2F and ':' is 0x3A, so
// both get a stop; ',' (0x2C), '-' (0x2D), ')' (0x29), '!' and the line feed are below it and get
// none. An empty message has no last character and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextRule,
    ::testing::Values(TextCase{"x", "x."}, TextCase{"a.", "a."}, TextCase{"Unable to write to 5", "Unable to write to 5."},
                      TextCase{"'5' is not a valid integer value", "'5' is not a valid integer value."},
                      TextCase{"''", "''"},
                      TextCase{"Unknown picture file extension (.jpg)", "Unknown picture file extension (.jpg)"},
                      TextCase{"", ""}, TextCase{"ok!", "ok!"}, TextCase{"a,", "a,"}, TextCase{"a-", "a-"},
                      TextCase{"a/", "a/."}, TextCase{"x:", "x:."}, TextCase{"gr\u00fc\u00dfe", "gr\u00fc\u00dfe."}, TextCase{"line\n", "line\n"}));

// Returns null, with a failure recorded, when the window is of another kind. Callers then leave it
// alone, and WhenModalShown rejects it after its two-second wait.
QMessageBox* AsMessageBox(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    EXPECT_NE(box, nullptr) << "the modal window is no message box";
    return box;
}

TEST(ErrorBox, IsTheStandardErrorBox)
{
    dialogs_test::OwnerWindow owner;
    WhenModalShown([&owner](QWidget* modal) {
        QMessageBox* box = AsMessageBox(modal);
        if (box) {
            EXPECT_EQ(box->objectName(), "ErrorBox");
            dialogs_test::ExpectOwnedBy(box, &owner.window);
            EXPECT_EQ(box->windowTitle(), "Trashlet");
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            // The message passed in below has no full stop; it ends in 'p', so the box adds one.
            EXPECT_EQ(box->text(), "Cannot open file /tmp/x.bmp.");
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_TRUE(box->isModal());
            // Ends the nested loop, which lets ShowErrorBox return.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    ShowErrorBox(&owner.window, QStringLiteral("Cannot open file /tmp/x.bmp"));
}

// Builds an icon of one solid colour, so that a single pixel is enough to recognise it. It holds a
// 32 and a 48 pixel picture, so a request for 32 needs no scaling.
QIcon PlainIcon(QColor colour)
{
    QIcon icon;
    for (int side : {32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(colour);
        icon.addPixmap(pixmap);
    }
    return icon;
}

TEST(AboutBox, ShowsTheApplicationIconCaptionAndText)
{
    // The window icon belongs to the whole application, so it is kept here and restored at the
    // end; otherwise later tests would run with the green one.
    const QIcon previous = QApplication::windowIcon();
    QApplication::setWindowIcon(PlainIcon(QColor(0, 128, 0)));

    dialogs_test::OwnerWindow owner;
    WhenModalShown([&owner](QWidget* modal) {
        QMessageBox* box = AsMessageBox(modal);
        if (box) {
            EXPECT_EQ(box->objectName(), "AboutBox");
            EXPECT_EQ(box->windowTitle(), "About");
            dialogs_test::ExpectOwnedBy(box, &owner.window);
            // The text goes in with "\r\n" line ends and must be shown with plain "\n".
            EXPECT_EQ(box->text(), "Trashlet ver 1.0\n\n(c) 2024 the Trashlet developers");
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            // The application icon, not the information icon.
            const QImage icon = box->iconPixmap().toImage();
            EXPECT_EQ(icon.size(), QSize(32, 32));
            // Green in the middle shows that the picture came from the icon set above.
            EXPECT_EQ(icon.pixelColor(16, 16), QColor(0, 128, 0));
            const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
            EXPECT_LE((box->frameGeometry().center() - screenCentre).manhattanLength(), 2);
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_EQ(ShowAbout(&owner.window, QStringLiteral("Trashlet ver 1.0\r\n\r\n(c) 2024 the Trashlet developers")),
              QMessageBox::Ok);

    // Escape gives OK as well, the one button there is.
    WhenModalShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(ShowAbout(&owner.window, QStringLiteral("Trashlet ver 1.0")), QMessageBox::Ok);
    QApplication::setWindowIcon(previous);
}

// One way to answer the question: which button is the default, what the user does, and the answer
// that must come back.
struct ConfirmCase {
    const char* name;
    bool defaultYes;
    Qt::Key key;  // Qt::Key_unknown: close the window
    bool expected;
};

class Confirm : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(Confirm, AnswersByTheDefaultButtonOrNo)
{
    const ConfirmCase c = GetParam();
    WhenModalShown([c](QWidget* modal) {
        QMessageBox* box = AsMessageBox(modal);
        // AsMessageBox has already recorded the failure.
        if (!box)
            return;
        EXPECT_EQ(box->objectName(), "ConfirmBox");
        EXPECT_EQ(box->windowTitle(), "Confirm");
        EXPECT_EQ(box->text(), "Move 3 items to the trash?");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        if (c.key == Qt::Key_unknown)
            box->close();
        else
            QTest::keyClick(box, c.key);
    });
    const QString caption = QStringLiteral("Confirm");
    const QString text = QStringLiteral("Move 3 items to the trash?");
    const bool answer = ConfirmYesNo(nullptr, caption, text, c.defaultYes);
    EXPECT_EQ(answer, c.expected);
}

// The defaults are chosen so that the answer cannot come from the wrong source. Escape and close
// run with Yes as the default, so false shows that they do not take the default button; the Y key
// runs with No as the default, so true must come from the key itself.
INSTANTIATE_TEST_SUITE_P(
    Answers, Confirm,
    ::testing::Values(ConfirmCase{"EnterTakesYes", true, Qt::Key_Return, true},
                      ConfirmCase{"EnterTakesNo", false, Qt::Key_Return, false},
                      ConfirmCase{"EscapeIsNo", true, Qt::Key_Escape, false},
                      ConfirmCase{"CloseIsNo", true, Qt::Key_unknown, false},
                      ConfirmCase{"YKeyIsYes", false, Qt::Key_Y, true}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

}  // namespace
