#pragma once

#include "base/log.h"

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Collects what the plain C++ layers log while it lives.
struct LogCapture {
    static inline std::vector<std::string> lines;
    LogCapture()
    {
        lines.clear();
        base::set_log_sink([](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { base::set_log_sink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace testing_support
