// Keeping the window in step with the count of the trash.
#include "gadget/Unit1.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "monitor/BinDisplay.h"
#include "monitor/BinName.h"

void TForm1::RefreshBin()
{
    try {
        const CountRefresh next = counts_.Refresh(FObjectLimit);
        if (next.step == CountRefresh::Step::Counting)
            ShowCounting();
        else if (next.step == CountRefresh::Step::Show)
            ShowDisplay(next.display);
    } catch (...) {
        // The display cannot be trusted any more: the gadget closes (and,
        // once it is the main window, the program ends) without a message.
        Close();
    }
}

void TForm1::ShowCounting()
{
    LabCnt->setVisible(false);
    LabCnt2->setVisible(false);
    EmptyTrashlet1->SetEnabled(false);
    setToolTip(QStringLiteral("Counting the items in the %1").arg(BinName()));
    setAccessibleDescription(toolTip());
}

void TForm1::ShowDisplay(const BinDisplay& display)
{
    const TImage* picture = display.look == BinLook::Empty ? ImaEmpty
                            : display.look == BinLook::Full ? ImaFull
                                                            : ImaFull2;
    ImaGomi->AssignPicture(*picture);
    LabCnt->SetCaption(display.caption);
    LabCnt2->SetCaption(display.caption);
    LabCnt->setVisible(display.countVisible);
    LabCnt2->setVisible(display.countVisible);
    EmptyTrashlet1->SetEnabled(display.emptyCommandEnabled);
    setToolTip(display.summary);
    setAccessibleDescription(display.summary);
}

void TForm1::Timer2Timer(QObject*)
{
    RefreshBin();
}
