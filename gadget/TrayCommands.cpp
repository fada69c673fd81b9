// The notification-area icon's click and the Trayicon option.
#include "gadget/Unit1.h"

#include "framework/CoolTrayIcon.h"
#include "framework/Menus.h"

void TForm1::CoolTrayIcon1Click(QObject*)
{
    // Tag remembers that the click hid the gadget; it is not saved.
    if (CoolTrayIcon1->Tag != 0) {
        CoolTrayIcon1->ShowMainForm();
        CoolTrayIcon1->Tag = 0;
    } else {
        CoolTrayIcon1->HideMainForm();
        CoolTrayIcon1->Tag = 1;
    }
}

void TForm1::Trayicon1Click(QObject*)
{
    Trayicon1->SetChecked(!Trayicon1->Checked());
    CoolTrayIcon1->SetIconVisible(Trayicon1->Checked());
    SaveSettings();
}

void TForm1::BringIntoView()
{
    if (CoolTrayIcon1->Tag != 0) {
        CoolTrayIcon1->ShowMainForm();
        CoolTrayIcon1->Tag = 0;
    }
    if (!isVisible())
        return;
    raise();
    activateWindow();
}
