// Counting the trash and keeping the display in step with the count.
#include "gadget/Unit1.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "monitor/TrashSummary.h"
#include "shell/bin_counter.h"

std::int32_t TForm1::CountBinItems()
{
    // The total over every counted trash is a 64-bit sum; only its low
    // 32 bits count, as a signed number.
    return shell::low_32_bits(bins_->count_items());
}

void TForm1::RefreshBin()
{
    try {
        const std::int32_t count = CountBinItems();
        if (count == FLastCount)
            return;
        if (count != 0) {
            ImaGomi->AssignPicture(count < FObjectLimit ? *ImaFull : *ImaFull2);
            LabCnt->setVisible(true);
            LabCnt2->setVisible(true);
            EmptyTrashlet1->SetEnabled(true);
        } else {
            ImaGomi->AssignPicture(*ImaEmpty);
            LabCnt->setVisible(false);
            LabCnt2->setVisible(false);
            EmptyTrashlet1->SetEnabled(false);
        }
        LabCnt->SetCaption(QString::number(count));
        LabCnt2->SetCaption(LabCnt->Caption());
        ShowCountSummary(count);
        FLastCount = count;
    } catch (...) {
        // The display cannot be trusted any more: the gadget closes (and,
        // once it is the main window, the program ends) without a message.
        Close();
    }
}

void TForm1::ShowCountSummary(std::int32_t count)
{
    const QString summary = TrashSummary(count);
    setToolTip(summary);
    setAccessibleDescription(summary);
}

void TForm1::Timer2Timer(QObject*)
{
    RefreshBin();
}
