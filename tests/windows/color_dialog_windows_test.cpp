// The colour dialog on Windows is the system's (ChooseColor), driven here
// through its controls from a helper thread while Execute() waits in it: it
// is owned by the gadget's window (which it keeps disabled), opens with the
// plain colour, gives the choice only after OK, and the custom colours a
// user adds stay for the next dialog of the run.
#include "framework/dialogs/ColorDialog.h"
#include "tests/windows/qt_user_settings.h"
#include "tests/windows/win_test_support.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <windows.h>
#include <colordlg.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace {

HWND Handle(QWidget& widget)
{
    return reinterpret_cast<HWND>(widget.winId());
}

struct Seen {
    HWND owner = nullptr;
    bool ownerEnabled = true;
    wchar_t title[64] = {};
    UINT red = 0, green = 0, blue = 0;
};

void Look(HWND dialog, Seen& seen)
{
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.ownerEnabled = seen.owner && IsWindowEnabled(seen.owner);
    GetWindowTextW(dialog, seen.title, 64);
    seen.red = GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE);
    seen.green = GetDlgItemInt(dialog, COLOR_GREEN, nullptr, FALSE);
    seen.blue = GetDlgItemInt(dialog, COLOR_BLUE, nullptr, FALSE);
}

// Types a colour into the dialog's red, green and blue fields.
void TypeColour(HWND dialog, int red, int green, int blue)
{
    SetDlgItemInt(dialog, COLOR_RED, red, FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, green, FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, blue, FALSE);
}

void Press(HWND dialog, int button)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

class SystemColorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        gadget.setWindowTitle(QStringLiteral("Form1"));
        gadget.resize(64, 64);
        gadget.show();
        QApplication::processEvents();
    }
    QWidget gadget;
};

TEST_F(SystemColorDialog, IsOwnedByTheGadgetAndOpensWithThePlainColour)
{
    Seen seen;
    const OnSystemDialog driver([&seen](HWND dialog) {
        Look(dialog, seen);
        Press(dialog, IDCANCEL);
    });
    TColorDialog colours;
    colours.Color = 0x02336699;  // a top byte the system does not take
    EXPECT_FALSE(colours.Execute(&gadget));
    ASSERT_TRUE(driver.ran());
    EXPECT_EQ(seen.owner, Handle(gadget));
    EXPECT_FALSE(seen.ownerEnabled) << "modal to the gadget";
    EXPECT_TRUE(IsWindowEnabled(Handle(gadget))) << "enabled again afterwards";
    EXPECT_EQ((std::array<UINT, 3>{seen.red, seen.green, seen.blue}), (std::array<UINT, 3>{0x99, 0x66, 0x33}));
    EXPECT_EQ(colours.Color, 0x02336699) << "Cancel keeps the colour as it was";
}

TEST_F(SystemColorDialog, GivesTheChosenColourAfterOk)
{
    const OnSystemDialog driver([](HWND dialog) {
        TypeColour(dialog, 0x12, 0x34, 0x56);
        Press(dialog, IDOK);
    });
    TColorDialog colours;
    colours.Color = int(0x80000008u);  // a system colour: opens as its plain value
    EXPECT_TRUE(colours.Execute(&gadget));
    EXPECT_EQ(colours.Color, 0x563412);
}

TEST_F(SystemColorDialog, CustomColoursStayForTheNextDialogOfTheRunAndAreNeverSaved)
{
    const QVariantMap qtValuesBefore = QtOwnValues();
    {
        const OnSystemDialog driver([](HWND dialog) {
            TypeColour(dialog, 10, 20, 30);
            Press(dialog, COLOR_ADD);  // the first custom colour box
            TypeColour(dialog, 200, 200, 200);
            Press(dialog, IDOK);
        });
        TColorDialog first;
        EXPECT_TRUE(first.Execute(&gadget));
        EXPECT_EQ(first.Color, 0xC8C8C8);
    }
    // Another dialog (the other count colour's): a click on the first custom
    // box picks the colour added above.
    const OnSystemDialog driver([](HWND dialog) {
        RECT box;
        GetWindowRect(GetDlgItem(dialog, COLOR_CUSTOM1), &box);
        POINT at{box.left + 4, box.top + 4};
        ScreenToClient(dialog, &at);
        SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Press(dialog, IDOK);
    });
    TColorDialog second;
    second.Color = 0xFFFFFF;
    EXPECT_TRUE(second.Execute(&gadget));
    EXPECT_EQ(second.Color, 0x1E140A);
    EXPECT_EQ(QtOwnValues(), qtValuesBefore) << "nothing in Qt's shared settings";
}

}  // namespace
