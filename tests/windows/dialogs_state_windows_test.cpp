// On Windows Qt's own dialogs keep their state in the registry
// (HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults), shared with
// every Qt program of the user: the program's dialogs leave it as it was.
#include "framework/dialogs/ColorDialog.h"
#include "framework/dialogs/PictureDialog.h"
#include "tests/dialogs/modal_driver.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using dialogs_test::WhenModalShown;

namespace {

QVariantMap QtOwnValues()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

}  // namespace

TEST(ToolkitStateOnWindows, PictureAndColourDialogsLeaveQtsRegistryValuesAsTheyWere)
{
    // Another Qt program's state, which must survive.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue("FileDialog/lastVisited", "file:///C:/other");
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove("Qt/customColors");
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

    WhenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(0x21, 0x43, 0x65));
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QColorDialog::tr("&Add to Custom Colors"))
                QTest::mouseClick(button, Qt::LeftButton);
        dialog->accept();
    });
    TColorDialog colours;
    EXPECT_TRUE(colours.Execute(nullptr));
    QFile::remove(picture);

    EXPECT_EQ(QtOwnValues(), before);
}
