// The picture open dialog on Windows is the system's open dialog, driven here
// through its controls from a helper thread while Execute() waits in it: it
// is owned by the gadget's window, offers "Bitmap" (*.bmp) with no read-only
// box, opens with the name chosen last, previews the selected picture beside
// the file list, accepts a typed name of a missing file, and leaves the
// registry as it was.
#include "framework/dialogs/PictureDialog.h"
#include "tests/windows/win_test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kPreviewCaptionId = 0x0501;

std::wstring TextOf(HWND control)
{
    wchar_t text[1024] = {};
    if (control)
        GetWindowTextW(control, text, 1024);
    return text;
}

// The preview's caption: in the dialog's own child panel.
std::wstring PreviewCaption(HWND dialog)
{
    HWND caption = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) -> BOOL {
            if (GetDlgCtrlID(child) == kPreviewCaptionId) {
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&caption));
    return TextOf(caption);
}

// The file name box: a combo box's edit in the Explorer style (edt1 in older ones).
HWND FileNameBox(HWND dialog)
{
    if (HWND combo = GetDlgItem(dialog, cmb13))
        return combo;
    return GetDlgItem(dialog, edt1);
}

// Selects the entry `name` in the dialog's file list, as a click on it does.
bool SelectInList(HWND dialog, const std::wstring& name)
{
    HWND list = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, 32);
            if (lstrcmpiW(kind, WC_LISTVIEWW) == 0) {
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&list));
    if (!list)
        return false;
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    const auto item = int(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
    if (item < 0)
        return false;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(item), LPARAM(&state));
    return true;
}

// Waits up to two seconds for `done`.
template <typename Done>
bool Eventually(Done done)
{
    for (int tries = 0; tries < 40; ++tries) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

class SystemPictureDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / "trashlet-picture-dialog";
        fs::remove_all(folder);
        fs::create_directories(folder);
        QImage picture(10, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(QtPath(L"pic.bmp"), "BMP"));
        gadget.setWindowTitle(QStringLiteral("Form1"));
        gadget.resize(64, 64);
        gadget.show();
        QApplication::processEvents();
    }
    void TearDown() override { fs::remove_all(folder); }

    std::wstring Native(const wchar_t* name) const { return (folder / name).wstring(); }
    QString QtPath(const wchar_t* name) const { return QDir::fromNativeSeparators(QString::fromStdWString(Native(name))); }

    fs::path folder;
    QWidget gadget;
};

TEST_F(SystemPictureDialog, IsTheSystemsOpenDialogOwnedByTheGadgetWithTheBitmapFilterAndNoReadOnlyBox)
{
    struct Seen {
        std::wstring title, filter, caption;
        HWND owner = nullptr;
        bool ownerEnabled = true, readOnlyShown = true;
    } seen;
    const OnSystemDialog driver([&](HWND dialog) {
        seen.title = TextOf(dialog);
        seen.owner = GetWindow(dialog, GW_OWNER);
        seen.ownerEnabled = IsWindowEnabled(seen.owner);
        seen.filter = TextOf(GetDlgItem(dialog, cmb1));
        HWND readOnly = GetDlgItem(dialog, chx1);
        seen.readOnlyShown = readOnly && IsWindowVisible(readOnly);
        Eventually([&] { return !PreviewCaption(dialog).empty(); });
        seen.caption = PreviewCaption(dialog);
        PressDialogButton(dialog, IDCANCEL);
        CancelIfStillOpen(dialog);
    });
    TOpenPictureDialog pictures;
    pictures.FileName = QStringLiteral("C:/kept.bmp");
    EXPECT_FALSE(pictures.Execute(&gadget));
    EXPECT_EQ(pictures.FileName, QStringLiteral("C:/kept.bmp")) << "Cancel keeps the name";
    ASSERT_TRUE(driver.ran());
    EXPECT_EQ(seen.title, L"Open");
    EXPECT_EQ(seen.owner, reinterpret_cast<HWND>(gadget.winId()));
    EXPECT_FALSE(seen.ownerEnabled) << "modal to the gadget";
    EXPECT_NE(seen.filter.find(L"Bitmap"), std::wstring::npos) << seen.filter;
    EXPECT_FALSE(seen.readOnlyShown);
    EXPECT_EQ(seen.caption, L"(None)") << "no picture to preview yet";
}

TEST_F(SystemPictureDialog, OpensWithTheLastNameShowingItsPreviewAndGivesTheChosenFullName)
{
    std::wstring typed, caption;
    const OnSystemDialog driver([&](HWND dialog) {
        Eventually([&] { return PreviewCaption(dialog) == L"10 x 20"; });
        caption = PreviewCaption(dialog);
        typed = TextOf(FileNameBox(dialog));
        PressDialogButton(dialog, IDOK);
        CancelIfStillOpen(dialog);
    });
    TOpenPictureDialog pictures;
    pictures.FileName = QtPath(L"pic.bmp");
    EXPECT_TRUE(pictures.Execute(&gadget));
    ASSERT_TRUE(driver.ran());
    EXPECT_NE(typed.find(L"pic.bmp"), std::wstring::npos) << typed;
    EXPECT_EQ(caption, L"10 x 20");
    EXPECT_EQ(pictures.FileName, QtPath(L"pic.bmp"));
}

TEST_F(SystemPictureDialog, ThePreviewFollowsTheSelectionAndATypedMissingNameIsTaken)
{
    fs::path broken = folder / "broken.bmp";
    FILE* file = _wfopen(broken.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fputs("no bitmap", file);
    fclose(file);
    std::wstring shown, afterBroken;
    bool selected = false;
    const OnSystemDialog driver([&](HWND dialog) {
        Eventually([&] { return SelectInList(dialog, L"pic.bmp"); });
        selected = Eventually([&] { return PreviewCaption(dialog) == L"10 x 20"; });
        shown = PreviewCaption(dialog);
        SelectInList(dialog, L"broken.bmp");
        Eventually([&] { return PreviewCaption(dialog) == L"(None)"; });
        afterBroken = PreviewCaption(dialog);
        TypeIntoOpenDialog(dialog, Native(L"missing.bmp"));
        PressDialogButton(dialog, IDOK);
        CancelIfStillOpen(dialog);
    });
    TOpenPictureDialog pictures;
    pictures.FileName = QtPath(L"none-yet.bmp");  // opens in the test folder
    EXPECT_TRUE(pictures.Execute(&gadget));
    ASSERT_TRUE(driver.ran());
    EXPECT_TRUE(selected);
    EXPECT_EQ(shown, L"10 x 20");
    EXPECT_EQ(afterBroken, L"(None)") << "a file that is no picture";
    EXPECT_EQ(pictures.FileName, QtPath(L"missing.bmp"));
}

TEST_F(SystemPictureDialog, LeavesTheRegistryAsItWas)
{
    const auto before = UserRegistryValues();
    const OnSystemDialog driver([&](HWND dialog) {
        Eventually([&] { return SelectInList(dialog, L"pic.bmp"); });
        TypeIntoOpenDialog(dialog, Native(L"pic.bmp"));
        PressDialogButton(dialog, IDOK);
        CancelIfStillOpen(dialog);
    });
    TOpenPictureDialog pictures;
    pictures.FileName = QtPath(L"none-yet.bmp");
    EXPECT_TRUE(pictures.Execute(&gadget));
    ASSERT_TRUE(driver.ran());
    const auto after = UserRegistryValues();
    std::wstring changed;
    for (const auto& [name, value] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != value)
            changed += name + L"\n";
    }
    for (const auto& [name, value] : before)
        if (!after.count(name))
            changed += L"(gone) " + name + L"\n";
    EXPECT_TRUE(changed.empty()) << QString::fromStdWString(changed).toStdString();
}

}  // namespace
