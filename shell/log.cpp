#include "shell/log.h"

#include <atomic>

namespace shell {
namespace {
std::atomic<LogSink> sink{nullptr};
}

void set_log_sink(LogSink new_sink)
{
    sink.store(new_sink);
}

void log_warning(std::string_view message)
{
    if (const LogSink current = sink.load())
        current(message);
}

}  // namespace shell
