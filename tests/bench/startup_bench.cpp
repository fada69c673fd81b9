#include "tests/bench/bench_groups.h"

#include <cstdio>

namespace bench {

void run_startup_bench(const std::string&, bool) { std::printf("# start-up: not measured yet\n"); }

}  // namespace bench
