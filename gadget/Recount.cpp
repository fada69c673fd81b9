// Counting the trash and keeping the window in step with the count.
#include "gadget/Unit1.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "monitor/BinDisplay.h"
#include "shell/bin_counter.h"
#include "shell/early_count.h"
#include "shell/environment.h"

std::int32_t TForm1::CountBinItems()
{
    if (!bins_) {
        // The counter that counted while the program started, else a new one.
        bins_ = shell::take_early_counter();
        if (!bins_)
            bins_ = std::make_unique<shell::BinCounter>(shell::environment_from_process());
    }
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
        ShowDisplay(DisplayFor(count, FObjectLimit));
        FLastCount = count;
    } catch (...) {
        // The display cannot be trusted any more: the gadget closes (and,
        // once it is the main window, the program ends) without a message.
        Close();
    }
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
