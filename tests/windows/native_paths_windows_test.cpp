// File names the Windows program writes or shows are in Windows' own form
// (C:\folder\file), although Qt hands them out with "/": the saved tile, the
// picture loader's error and the settings write's error.
#include "framework/Application.h"
#include "framework/Image.h"
#include "framework/Menus.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/Unit1.h"
#include "tests/windows/win_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The value of `key` in the settings text, up to the end of its line.
std::string ValueIn(const std::string& text, const std::string& key)
{
    // The leading line feed ties the match to the start of a line, so "Tile" is not found inside a
    // longer key. A key on the very first line is therefore not found either; in a settings file
    // that line is the section's.
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return "(no " + key + ")";
    // The 2 is for the line feed and the "=": with "Tile" found at 10 the value starts at 10 + 4 +
    // 2 = 16.
    const std::size_t start = at + key.size() + 2;
    // Without a line end find_first_of gives npos, and npos - start is still more than what is
    // left, so the value runs to the end of the text.
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

class NativePaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / "trashlet-native-paths";
        fs::remove_all(folder);
        fs::create_directories(folder);
        RemoveIni();
        application.SetTitle(QStringLiteral("Trashlet"));
        application.ErrorBox = [this](const QString& message) { errors << ErrorBoxText(message); };
    }
    void TearDown() override
    {
        // The form is local to the test body and already destroyed here, so a save on its closing
        // would come before this removal.
        RemoveIni();
        fs::remove_all(folder);
    }

    static fs::path IniPath()
    {
        return fs::path(QCoreApplication::applicationFilePath().toStdWString()).replace_extension(".ini");
    }
    static void RemoveIni()
    {
        // fs::remove throws on a read-only file, and the last test leaves one. If there is no file
        // this call just fails, and the remove then does nothing.
        SetFileAttributesW(IniPath().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(IniPath());
    }
    static std::string ReadIni()
    {
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // `name` in the test folder as Qt writes it, with "/".
    QString QtPath(const char* name) const
    {
        return QDir::fromNativeSeparators(QString::fromStdWString((folder / name).wstring()));
    }
    static QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

    // Write the settings file before calling this, because the form picks up its settings while
    // starting. The events are run once so that the shown form is ready for use.
    std::unique_ptr<TForm1> Start()
    {
        auto form = std::make_unique<TForm1>();
        form->RunCreationHandler();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    // Chooses Config > Tile Picture... and types `path` into the system's
    // open dialog.
    static void ChooseTile(TForm1& form, const QString& path)
    {
        const OnSystemDialog driver([path](HWND dialog) {
            TypeIntoOpenDialog(dialog, QDir::toNativeSeparators(path).toStdWString());
            PressDialogButton(dialog, IDOK);
        });
        form.TilePicture1->Action()->trigger();
        ASSERT_TRUE(driver.ran()) << "no picture dialog";
    }

    fs::path folder;
    TApplication application;
    QStringList errors;
};

TEST_F(NativePaths, TheChosenTileIsSavedWithBackslashes)
{
    std::ofstream(IniPath()) << "[Config]\r\nTrayIcon=0\r\n";
    QImage tile(32, 32, QImage::Format_RGB32);
    tile.fill(Qt::red);
    ASSERT_TRUE(tile.save(QtPath("tile.bmp"), "BMP"));
    const auto form = Start();

    ChooseTile(*form, QtPath("tile.bmp"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    form->Lock1->Action()->trigger();  // saves
    const std::string saved = ValueIn(ReadIni(), "Tile");
    EXPECT_EQ(saved, Native(QtPath("tile.bmp")).toStdString());
    // Also guards the expected value: were Native to leave a "/" in place, the comparison above
    // could pass by mistake.
    EXPECT_EQ(saved.find('/'), std::string::npos) << saved;
}

TEST_F(NativePaths, ATileSavedWithSlashesIsWrittenBackWithBackslashes)
{
    QImage tile(32, 32, QImage::Format_RGB32);
    tile.fill(Qt::green);
    ASSERT_TRUE(tile.save(QtPath("old.bmp"), "BMP"));
    std::ofstream(IniPath()) << "[Config]\r\nTrayIcon=0\r\nTile=" << QtPath("old.bmp").toStdString() << "\r\n";
    const auto form = Start();
    // A green pixel shows that the path with "/" was really loaded, so the save below rewrites a
    // tile in use and not a failed one.
    EXPECT_EQ(form->ImaTile->Picture().pixel(0, 0), QColor(Qt::green).rgb()) << "loaded as written";

    form->Lock1->Action()->trigger();
    EXPECT_EQ(ValueIn(ReadIni(), "Tile"), Native(QtPath("old.bmp")).toStdString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(NativePaths, ErrorBoxesNameFilesWithBackslashes)
{
    std::ofstream(IniPath()) << "[Config]\r\nTrayIcon=0\r\n";
    const auto form = Start();

    ChooseTile(*form, QtPath("nothere.bmp"));
    ASSERT_EQ(errors.size(), 1);
    // takeFirst also empties the list, so the next size check counts only the error of the refused
    // save.
    EXPECT_EQ(errors.takeFirst(), QStringLiteral("Cannot open file %1.").arg(Native(QtPath("nothere.bmp"))));

    // A read-only settings file refuses the save of the next click.
    ASSERT_TRUE(SetFileAttributesW(IniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    // The click handler is called directly, without a mouse event; Guard turns the exception of
    // the failed save into the error box recorded by the fixture.
    application.Guard([&] { form->FormMouseUp(form.get(), Qt::LeftButton, {}, 5, 5); });
    ASSERT_EQ(errors.size(), 1);
    // Qt gives the program's path with "/", so the expected name needs make_preferred.
    EXPECT_EQ(errors.takeFirst().toStdWString(), L"Unable to write to " + IniPath().make_preferred().wstring() + L".");
}

}  // namespace
