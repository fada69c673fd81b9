/*
 * Times two workloads in alternation and reduces the samples to a minimum and a median. Work flows
 * from interleave, which gathers the seconds each callable reports, to print_ratio, which divides
 * pair by pair before summarising, so a slow spell of the machine weighs on both halves of a
 * quotient.
 */
#include "tests/bench/ratio.h"

#include <algorithm>
#include <cstdio>

namespace bench {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

PairedTimes interleave(int pairs, const std::function<double()>& ours, const std::function<double()>& anchor,
                       int warm_up)
{
    for (int i = 0; i < warm_up; ++i) {
        ours();
        anchor();
    }
    PairedTimes times;
    for (int i = 0; i < pairs; ++i) {
        times.ours.push_back(ours());
        times.anchor.push_back(anchor());
    }
    return times;
}

double min_of(std::vector<double> values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double median_of(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorting touches only the by-value copy, so the caller's samples keep the order that pairs
    // them.
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // An even count averages the middle two: 1, 2, 4, 9 has mid 2 and gives (2 + 4) / 2 = 3.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void print_ratio(const std::string& name, const PairedTimes& times)
{
    std::vector<double> ratios;
    // Pairs whose anchor time is zero are left out, so the printed count can be below the number
    // of pairs run.
    for (std::size_t i = 0; i < times.ours.size() && i < times.anchor.size(); ++i)
        if (times.anchor[i] > 0)
            ratios.push_back(times.ours[i] / times.anchor[i]);
    std::printf("ratio %s %.4g %.4g %zu\n", name.c_str(), min_of(ratios), median_of(ratios), ratios.size());
    std::printf("  (median ours %.3f ms, anchor %.3f ms)\n", median_of(times.ours) * 1e3,
                median_of(times.anchor) * 1e3);
    std::fflush(stdout);
}

void print_time(const std::string& name, const std::vector<double>& seconds, const std::string& unit)
{
    const double scale = unit == "us" ? 1e6 : 1e3;
    std::printf("time %s %.3f %.3f %zu %s\n", name.c_str(), min_of(seconds) * scale, median_of(seconds) * scale,
                seconds.size(), unit.c_str());
    std::fflush(stdout);
}

}  // namespace bench
