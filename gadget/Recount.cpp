// Counting the trash and keeping the window in step with the count.
#include "gadget/Unit1.h"

#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "monitor/BinDisplay.h"
#include "monitor/BinName.h"
#include "trash/trash_counter.h"
#include "trash/early_count.h"

#include <QTimer>

#include <chrono>

std::int32_t TForm1::CountBinItems()
{
    if (!bins_) {
        // The counter that counted while the program started, else a new one.
        bins_ = trash::take_early_counter();
        if (!bins_)
            bins_ = std::make_unique<trash::TrashCounter>();
    }
    // The total over every counted trash is a 64-bit sum; only its low
    // 32 bits count, as a signed number.
    return trash::low_32_bits(bins_->count_items());
}

namespace {

// How long the first refresh waits for the count started with the program:
// a first count of a large trash on a cold disk may take a moment longer
// than the toolkit's start, and then the gadget shows at once with its
// count. One that takes longer waits on a file system that does not answer
// (a stopped network share or FUSE process holds it in the kernel until the
// file system answers): the gadget shows without its count rather than not
// at all, keeps answering, and shows the count once it has come.
constexpr std::chrono::milliseconds kFirstCountWait{1000};
constexpr int kEarlyCountPollMs = 250;

}  // namespace

bool TForm1::EarlyCountPending()
{
    if (bins_)
        return false;
    const bool running = trash::early_count_running(earlyCountWaited_ ? std::chrono::milliseconds(0) : kFirstCountWait);
    earlyCountWaited_ = true;
    if (!running) {
        // Called from the poll's own tick, too.
        if (earlyCountPoll_)
            earlyCountPoll_->deleteLater();
        earlyCountPoll_ = nullptr;
        return false;
    }
    if (!earlyCountPoll_) {
        LabCnt->setVisible(false);
        LabCnt2->setVisible(false);
        EmptyTrashlet1->SetEnabled(false);
        setToolTip(QStringLiteral("Counting the items in the %1").arg(BinName()));
        setAccessibleDescription(toolTip());
        earlyCountPoll_ = new QTimer(this);
        connect(earlyCountPoll_, &QTimer::timeout, this, [this] {
            if (!trash::early_count_running(std::chrono::milliseconds(0)))
                RefreshBin();
        });
        earlyCountPoll_->start(kEarlyCountPollMs);
    }
    return true;
}

void TForm1::RefreshBin()
{
    // Counting on this thread now would wait with the early count.
    if (EarlyCountPending())
        return;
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
