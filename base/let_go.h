#pragma once

namespace base {

// Lets go of what the process holds open, as its end would: on Linux every
// descriptor but the standard three (the display connection, which takes its
// windows and tray icon along, the session bus, the single-instance lock).
// For the close deadline's end of the process: a thread that waits in the
// kernel on a file system that hangs keeps a process from ending, and with
// it every descriptor open, until that file system answers. Each descriptor
// is replaced by /dev/null in one step rather than closed, so that no number
// a thread still writes to is handed out again meanwhile. Safe from any
// thread (not from a signal handler). Windows: nothing (the system ends the
// windows with their thread).
void let_go_of_open_files();

}  // namespace base
