#pragma once

#include <string_view>

// The platform layer's one line for a failure nobody is told about (a
// fallback taken, a folder that could not be made, an opener that failed).
// The program points the sink at its log; without one, nothing is written.
namespace base {

using LogSink = void (*)(std::string_view message);

// Safe to call from any thread; the sink is called on the logging thread.
// `info_sink` takes the lines that tell of a choice made in the normal case
// (which lock was taken), which the program shows only when asked.
void set_log_sink(LogSink sink, LogSink info_sink = nullptr);
void log_warning(std::string_view message);
void log_info(std::string_view message);

}  // namespace base
