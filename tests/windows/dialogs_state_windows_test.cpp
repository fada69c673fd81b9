// On Windows Qt's own dialogs keep their state in the registry
// (HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults), shared with
// every Qt program of the user: the program's picture dialog, Qt's own,
// leaves it as it was (the colour dialog is the system's here).
#include "framework/dialogs/PictureDialog.h"
#include "tests/dialogs/modal_driver.h"
#include "tests/windows/qt_user_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using dialogs_test::WhenModalShown;

TEST(ToolkitStateOnWindows, ThePictureDialogLeavesQtsRegistryValuesAsTheyWere)
{
    // Another Qt program's state, which must survive.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue("FileDialog/lastVisited", "file:///C:/other");
    const QVariantMap before = QtOwnValues();

    const QString picture = QDir::tempPath() + "/trashlet-state-tile.bmp";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "bmp"));
    WhenModalShown([picture](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(picture);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    TOpenPictureDialog pictures;
    EXPECT_TRUE(pictures.Execute(nullptr));

    QFile::remove(picture);

    EXPECT_EQ(QtOwnValues(), before);
}
