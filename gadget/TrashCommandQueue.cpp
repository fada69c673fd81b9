// One trash command at a time: a drop or an emptying that arrives while
// another one runs waits for it.
#include "gadget/Unit1.h"

#include "framework/Application.h"

void TForm1::RunTrashCommand(std::function<void()> command)
{
    waitingTrashCommands_.push_back(std::move(command));
    // The running command's job handles events while it works, and a drop
    // (XDND messages are no user input to hold back) or the tray menu's
    // Empty would start inside it: it is taken on when that one returns.
    if (trashCommandRunning_)
        return;
    trashCommandRunning_ = true;
    while (!waitingTrashCommands_.empty() && !Application->Terminated()) {
        const std::function<void()> next = std::move(waitingTrashCommands_.front());
        waitingTrashCommands_.pop_front();
        // Each its own error box; the ones after it still run.
        Application->Guard(next);
    }
    // The program is ending: what still waits is never asked about and
    // stays where it is.
    waitingTrashCommands_.clear();
    trashCommandRunning_ = false;
}
