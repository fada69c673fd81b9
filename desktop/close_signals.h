#pragma once

#include <cstdint>

namespace desktop {

// The requests to end the program that reach it from outside its windows:
// on Linux the signals of a logout or shutdown (SIGTERM), of a terminal's
// Ctrl+C (SIGINT) and of a closed terminal (SIGHUP). While a CloseSignals
// object lives they no longer end the process at once; each one makes
// `handle()` readable, so the event loop can close the program in an orderly
// way, and starts the close deadline (base/close_deadline.h), which ends the
// process in time when that loop is held up. Made before any other thread
// starts, so that the threads inherit what keeps the signals from them.
// One object at a time.
class CloseSignals final {
public:
    CloseSignals();
    // Gives the signals their default action again.
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // What an event loop watches for reading (a file descriptor on Linux);
    // -1 when the platform has no such requests.
    std::intptr_t handle() const;

    // Consumes the requests that arrived; true when there was at least one.
    bool take();

private:
    bool active_ = false;  // false when another object already catches them
};

}  // namespace desktop
