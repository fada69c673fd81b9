#pragma once

#include <QObject>
#include <functional>

namespace desktop {
class CloseSignals;
}

// Hands the close requests that come from outside the program's windows (a
// logout, a shutdown, `kill`, a terminal's Ctrl+C or hang-up) to the event
// loop: each one calls `onRequest` on the window thread, between two
// events, so that work in progress on that thread (a settings write) ends
// first. Requests that arrived before it was made are handled at the
// loop's first turn.
class TCloseRequests final : public QObject {
public:
    TCloseRequests(desktop::CloseSignals& closeSignals, std::function<void()> onRequest);

private:
    desktop::CloseSignals& signals_;
    std::function<void()> onRequest_;
};
