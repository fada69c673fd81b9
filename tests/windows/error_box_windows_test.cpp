// The standard error box on Windows is the system's message box: a dialog box
// captioned "Trashlet", owned by the gadget's window (kept disabled while it
// is open), with the error icon, the message with its full stop and one OK
// button. The gadget's timers go on firing while the box waits for its OK.
#include "framework/dialogs/MessageDialogs.h"
#include "tests/windows/win_test_support.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Seen {
    bool found = false;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    MessageBoxContents contents;
    int ticksWhileOpen = 0;
};

TEST(SystemErrorBox, IsTheSystemsMessageBoxOwnedByTheGadgetWhileTimersGoOn)
{
    QWidget gadget;
    gadget.setWindowTitle(QStringLiteral("Form1"));
    gadget.resize(64, 64);
    gadget.show();
    QApplication::processEvents();
    const HWND gadgetWindow = reinterpret_cast<HWND>(gadget.winId());

    std::atomic<int> ticks{0};
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    Seen seen;
    // The gadget's thread waits inside the box's own loop: look from another.
    std::thread driver([&seen, &ticks] {
        HWND box = nullptr;
        for (int tries = 0; tries < 200 && !(box = FindDialogBox(L"Trashlet")); ++tries)
            Sleep(50);
        if (!box)
            return;
        seen.found = true;
        const int before = ticks;
        Sleep(500);
        seen.ticksWhileOpen = ticks - before;
        seen.owner = GetWindow(box, GW_OWNER);
        seen.ownerEnabled = seen.owner && IsWindowEnabled(seen.owner);
        seen.contents = ReadMessageBox(box);
        PressDialogButton(box, IDOK);
    });
    ShowErrorBox(&gadget, QStringLiteral("Cannot open file C:\\x.bmp"));
    driver.join();

    ASSERT_TRUE(seen.found) << "no dialog box captioned Trashlet";
    EXPECT_EQ(seen.owner, gadgetWindow);
    EXPECT_FALSE(seen.ownerEnabled) << "modal to the gadget";
    EXPECT_TRUE(IsWindowEnabled(gadgetWindow)) << "enabled again afterwards";
    EXPECT_EQ(seen.contents.text, L"Cannot open file C:\\x.bmp.");
    EXPECT_EQ(seen.contents.icon, LoadIconW(nullptr, IDI_ERROR)) << "the error icon";
    EXPECT_EQ(seen.contents.buttons, std::vector<int>{IDOK});
    EXPECT_GT(seen.ticksWhileOpen, 5) << "the timer stood still while the box was open";
}

}  // namespace
