#include "desktop/close_signals.h"

namespace desktop {

// Windows sends a logoff or shutdown to the program's windows as messages,
// which end it as any close of the gadget window does; there are no signals
// to catch.
CloseSignals::CloseSignals() = default;

CloseSignals::~CloseSignals() = default;

std::intptr_t CloseSignals::handle() const
{
    return -1;
}

bool CloseSignals::take()
{
    return false;
}

}  // namespace desktop
