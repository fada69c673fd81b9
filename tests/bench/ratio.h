#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);

// The times of the two sides of one comparison, taken in turns.
struct PairedTimes {
    std::vector<double> ours;
    std::vector<double> anchor;
};

// Runs `ours` and `anchor` in turns (ours, anchor, ours, anchor, ...) `pairs`
// times each, so that both meet the machine in the same state. Each returns
// the seconds of its own timed part and prepares its input untimed. The
// first `warm_up` pairs are run and not kept (caches, first-touch costs).
PairedTimes interleave(int pairs, const std::function<double()>& ours, const std::function<double()>& anchor,
                       int warm_up = 0);

double min_of(std::vector<double> values);
double median_of(std::vector<double> values);

// "ratio NAME MIN MEDIAN N": of ours[i] / anchor[i] over the pairs, then a
// line with the two sides' own median times.
void print_ratio(const std::string& name, const PairedTimes& times);
// "time NAME MIN MEDIAN N UNIT" of times given in seconds, shown in `unit`
// ("ms" or "us").
void print_time(const std::string& name, const std::vector<double>& seconds, const std::string& unit);

}  // namespace bench
