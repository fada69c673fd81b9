#pragma once

#include <chrono>
#include <memory>

namespace trash {

class TrashCounter;

// The first count of the user's trashes, started on a worker thread at the
// top of the program so that it runs while the toolkit starts. The counter
// then follows the trashes, so the first refresh's own count costs only what
// changed since (a count that failed on the worker is simply made again
// there, where its error is handled as any count's).
//
// Starts the count; once per program.
void start_early_count();

// Whether that count is still under way after waiting up to `wait` for it
// to end: a trash on a file system that does not answer holds it in the
// kernel. False when none was started or its counter was taken.
bool early_count_running(std::chrono::milliseconds wait);

// The counter of that count, waiting for it to finish; null when none was
// started or it was taken already.
std::unique_ptr<TrashCounter> take_early_counter();

}  // namespace trash
