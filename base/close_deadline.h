#pragma once

#include <chrono>

namespace base {

// A close request from outside (a logout, a shutdown, `kill`, the desktop's
// close) must end the program within 2 s, whatever the window's thread waits
// on: a file system that hangs (a dead network share, a stopped FUSE
// process) keeps a thread in the kernel until it answers, and the orderly
// close, which runs on that thread, never comes.
//
// So each request also starts this deadline: once kCloseDeadline has passed
// and the program is still there, a thread of its own ends the process
// with exit status 0, as the orderly close would have. Nothing is left
// half-written by that: the settings file is replaced whole by a rename or
// not at all; only a rewrite in place (where no new file may be made beside
// it) is not, and the deadline waits for one that is under way
// (CloseDeadlineHold).
inline constexpr std::chrono::milliseconds kCloseDeadline{1500};

// Starts the deadline; later calls change nothing. Safe from any thread
// (not from a signal handler).
void start_close_deadline();

// Whether the deadline was started (for tests and the log).
bool close_deadline_started();

// Marks work that the deadline must not cut in the middle: while one lives,
// the deadline waits for it to end. Made once the deadline has passed, it
// ends the process at once (status 0), before the work begins.
class CloseDeadlineHold final {
public:
    CloseDeadlineHold();
    ~CloseDeadlineHold();
    CloseDeadlineHold(const CloseDeadlineHold&) = delete;
    CloseDeadlineHold& operator=(const CloseDeadlineHold&) = delete;
};

}  // namespace base
