// Emptying the trash and the turning-symbol animation.
#include "gadget/Unit1.h"

#include "framework/Application.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"
#include "framework/Timer.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/TrashCommands.h"
#include "monitor/BinDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {

// The longest the pause sleeps between two rounds of event handling: input
// that arrives meanwhile waits at most this long.
constexpr int kEventPollMs = 10;

// Waits `milliseconds` while pending events are handled (repaints, a menu
// opened with the right button, a drop, the tray icon). Events are handled
// by hand rather than in a nested event loop, so that choosing Exit
// meanwhile lets the animation play to its end. The pause is measured by
// the clock, never by a timer event: under Wine a wait for more events does
// not wake for a timer inside a handler, and the animation would stand still
// until the next input.
void PauseHandlingEvents(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kEventPollMs)));
    }
}

}  // namespace

void TForm1::EmptyTrashlet1Click(QObject*)
{
    commands_->EmptyAll(this);
    // The count and the emptying take their trashes from one list, so items
    // still counted now are ones the emptying was to leave (not confirmed,
    // not deletable, or trashed meanwhile): no animation for them.
    if (counts_.Count() != 0)
        return;
    Timer2->SetEnabled(false);
    PlayEmptyAnimation();
}

void TForm1::PlayEmptyAnimation()
{
    try {
        ImaGomi->hide();
        if (Anime1->Checked()) {
            ImaAnime->show();
            // One step more than there are frames: the last moves the strip
            // wholly above the window.
            const int frames = ImaAnime->height() / 64;
            for (int step = 0; step <= frames; ++step) {
                ImaAnime->SetTop(-64 * step);
                PauseHandlingEvents(100);
            }
            ImaAnime->hide();
        }
        ShowDisplay(counts_.Emptied(FObjectLimit));
        ImaGomi->show();
        if (AutoUpdate1->Checked())
            Timer2->SetEnabled(true);
        // Exit was chosen while the strip moved: the program ends when this
        // command returns, so the empty look gets a step's time on screen
        // before the window goes.
        if (Application->Terminated())
            PauseHandlingEvents(100);
    } catch (...) {
        Close();
    }
}

void TForm1::Animation1Click(QObject*)
{
    PlayEmptyAnimation();
}
