/*
 * These tests cover two things: the conversion of "name|pattern" filter strings into Qt's form and
 * the system dialog's form, and the picture dialog itself, which is really opened and operated.
 * Execute blocks in a nested event loop, so each dialog test first queues a step with
 * WhenModalShown and only then calls Execute; the step does its checks inside that loop and must
 * close the dialog. Results are read from FileName once Execute returns. The dialog tests share a
 * fixture with a fresh HOME, so leftover state shows up as new entries there.
 */
#include "framework/dialogs/PictureDialog.h"
#include "framework/dialogs/FilterText.h"

#include "tests/dialogs/qt_print.h"
#include "tests/dialogs/modal_driver.h"
#include "tests/dialogs/temp_home.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <string>

namespace {

using dialogs_test::Find;
using dialogs_test::TempHomeTest;
using dialogs_test::WhenModalShown;

// A wrong window type is recorded as a failure but does not stop the test, so callers must check
// for null. A step that returns early on null leaves the window open, and the driver closes it
// after two seconds.
QFileDialog* AsFileDialog(QWidget* modal)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "the modal window is no file dialog";
    return dialog;
}

// Puts a name into the file name field and presses Enter. (The text is set
// at once: typed key by key, a path opens the completer's popup, which would
// take the Enter.)
void TypeAndConfirm(QFileDialog* dialog, const QString& name)
{
    // This is the object name inside Qt's own widget dialog; a native dialog has no such child.
    // The ASSERT leaves only this function, not the test.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(NameFilters, FrameworkFilterAsQtShowsIt)
{
    EXPECT_EQ(NameFiltersFromFilter("Bitmap|*.bmp"), QStringList{"Bitmap (*.bmp)"});
    // Patterns are separated by semicolons in the framework's string but by spaces in Qt's. The
    // extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(NameFiltersFromFilter("Pictures|*.bmp;*.ico|All|*"), (QStringList{"Pictures (*.bmp *.ico)", "All (*)"}));
    EXPECT_EQ(NameFiltersFromFilter(""), QStringList{});
}

TEST(NameFilters, FrameworkFilterAsTheSystemDialogTakesIt)
{
    // A real NUL in the literal would cut the string short on conversion to QString, so # stands
    // in for it; no sample may contain a # of its own.
    const auto nulsFor = [](QString text) { return text.replace(QLatin1Char('#'), QChar(0)); };
    // Each bar becomes a NUL, then one NUL ends the last pattern and another ends the list. An
    // empty filter is left with the list's end alone.
    EXPECT_EQ(SystemFilterFromFilter("Bitmap|*.bmp"), nulsFor("Bitmap#*.bmp##"));
    EXPECT_EQ(SystemFilterFromFilter("Pictures|*.bmp;*.ico|All|*"), nulsFor("Pictures#*.bmp;*.ico#All#*##"));
    EXPECT_EQ(SystemFilterFromFilter(""), nulsFor("#"));
}

class PictureDialogTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // Home() dereferences a pointer that starts out null, so the base set-up has to come
        // first.
        TempHomeTest::SetUp();
        pictures_ = QString::fromStdString(Home()) + "/pictures";
        ASSERT_TRUE(QDir().mkpath(pictures_));
    }
    QString pictures_;
};

TEST_F(PictureDialogTest, AcceptsATypedNewNameAndOpensWithItNextTime)
{
    const QString folder = pictures_;
    WhenModalShown([folder](QWidget* modal) {
        QFileDialog* dialog = AsFileDialog(modal);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->objectName(), "PictureDialog");
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
        // AnyFile lets an open dialog accept a name that does not exist yet; ExistingFile would
        // refuse it.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Bitmap (*.bmp)"});
        EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("PicturePreview")), nullptr);
        TypeAndConfirm(dialog, folder + "/new tile.bmp");
    });
    TOpenPictureDialog pictures;
    ASSERT_TRUE(pictures.Execute(nullptr));
    EXPECT_EQ(pictures.FileName, pictures_ + "/new tile.bmp");
    EXPECT_FALSE(QFile::exists(pictures.FileName));

    // The same object is run again: its FileName must be split into the start folder and the name
    // in the edit field, and cancelling must leave it unchanged.
    WhenModalShown([folder](QWidget* modal) {
        QFileDialog* dialog = AsFileDialog(modal);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->directory().absolutePath(), folder);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit) {
            EXPECT_EQ(edit->text(), "new tile.bmp");
        }
        dialog->reject();
    });
    EXPECT_FALSE(pictures.Execute(nullptr));
    EXPECT_EQ(pictures.FileName, pictures_ + "/new tile.bmp");
}

TEST_F(PictureDialogTest, PreviewShowsTheCurrentPictureOrNone)
{
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    const QString picture = pictures_ + "/wide.bmp";
    ASSERT_TRUE(image.save(picture, "bmp"));
    const QString broken = pictures_ + "/broken.bmp";
    {
        // The inner scope closes the file, so its bytes are on disk before the dialog reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no bitmap");
    }
    const QString folder = pictures_;
    WhenModalShown([=](QWidget* modal) {
        QFileDialog* dialog = AsFileDialog(modal);
        if (!dialog)
            return;
        auto* preview = Find<QLabel>(dialog, "PicturePreview");
        auto* caption = Find<QLabel>(dialog, "PicturePreviewCaption");
        if (preview && caption) {
            EXPECT_EQ(caption->text(), "(None)");
            // Emitting the signal by hand stands for selecting an entry in the list. The width 300
            // shrinks to 160, so the height becomes 150 * 160 / 300 = 80.
            emit dialog->currentChanged(picture);
            EXPECT_EQ(caption->text(), "300 x 150");
            // Scaled down to fit, keeping its shape.
            EXPECT_EQ(preview->pixmap().size(), QSize(160, 80));
            // Coming after a good picture, this also proves that the old pixmap is cleared.
            emit dialog->currentChanged(broken);
            EXPECT_EQ(caption->text(), "(None)");
            EXPECT_TRUE(preview->pixmap().isNull());
            emit dialog->currentChanged(folder);
            EXPECT_EQ(caption->text(), "(None)");
        }
        dialog->reject();
    });
    TOpenPictureDialog pictures;
    EXPECT_FALSE(pictures.Execute(nullptr));
    EXPECT_TRUE(pictures.FileName.isEmpty());
}

// Qt's file dialog remembers its folder and history in its own settings file;
// this one leaves nothing behind.
TEST_F(PictureDialogTest, LeavesNoStateFileBehind)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = pictures_ + "/tile.bmp";
    ASSERT_TRUE(image.save(picture, "bmp"));
    // Taken after the picture is saved, so that only what the dialogs add can make a difference.
    const auto before = EntriesUnderHome();

    WhenModalShown([picture](QWidget* modal) {
        if (QFileDialog* dialog = AsFileDialog(modal))
            TypeAndConfirm(dialog, picture);
    });
    TOpenPictureDialog pictures;
    ASSERT_TRUE(pictures.Execute(nullptr));
    EXPECT_EQ(pictures.FileName, picture);
    // The second run ends by closing the window, so both the accepted and the cancelled path come
    // before the comparison.
    WhenModalShown([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(pictures.Execute(nullptr));

    EXPECT_EQ(EntriesUnderHome(), before);
    // What the dialog changed for its own making is as it was.
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    // A new QSettings object works out its path from the current user-scope setting, so a
    // redirection left in place would show here.
    EXPECT_EQ(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
              ConfigFolder() + "/QtProject.conf");
}

// The check above can see a write: Qt's own file dialog saves its state here.
TEST_F(PictureDialogTest, QtFileDialogWouldSaveItsStateHere)
{
    auto* dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Qt saves the dialog's state in its destructor, so it is deleted before the listing and need
    // not be shown.
    delete dialog;
    const auto entries = EntriesUnderHome();
    EXPECT_NE(std::find(entries.begin(), entries.end(), ".config/QtProject.conf"), entries.end());
}

}  // namespace
