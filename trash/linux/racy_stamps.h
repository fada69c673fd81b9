#pragma once

#include <ctime>

namespace trash {

// Time stamps are only as fine as the file system keeps them (a second on
// some): a folder read within this span of its last change could change again
// and keep the same stamps. Such a reading is checked once more when the span
// is over, not at every count before.
constexpr std::time_t racy_span_seconds = 1;

// True while `changed` lies within racy_span_seconds of `now`.
inline bool is_racy(const std::timespec& changed, const std::timespec& now)
{
    return changed.tv_sec > now.tv_sec - racy_span_seconds
           || (changed.tv_sec == now.tv_sec - racy_span_seconds && changed.tv_nsec >= now.tv_nsec);
}

}  // namespace trash
