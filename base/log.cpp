/*
 * Each message goes to whichever function pointer is set at that moment; a logging call loads its
 * pointer once, so another thread clearing it between test and call does no harm.
 */
#include "base/log.h"

#include <atomic>

namespace base {
namespace {
std::atomic<LogSink> sink{nullptr};
std::atomic<LogSink> info_sink{nullptr};
}  // namespace

void set_log_sink(LogSink new_sink, LogSink new_info_sink)
{
    sink.store(new_sink);
    info_sink.store(new_info_sink);
}

void log_info(std::string_view message)
{
    if (const LogSink current = info_sink.load())
        current(message);
}

void log_warning(std::string_view message)
{
    if (const LogSink current = sink.load())
        current(message);
}

}  // namespace base
