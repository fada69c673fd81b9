// build/trashlet-bench [--quick] [--dir DIR] [count] [trash] [empty] [save] [startup]
// Every comparison runs both sides in turns and prints
// "ratio NAME MIN MEDIAN N" (ours / anchor over N pairs); absolute figures
// print as "time NAME MIN MEDIAN N UNIT". No group named: all of them.
// The trees are made in DIR (by default the temporary folder, $TMPDIR or
// /tmp), so its file system is the one measured.
#include "tests/bench/bench_groups.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    bool quick = false;
    std::set<std::string> groups;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--dir" && i + 1 < argc)
            ::setenv("TMPDIR", argv[++i], 1);
        else if (arg == "count" || arg == "trash" || arg == "empty" || arg == "save" || arg == "startup")
            groups.insert(arg);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--dir DIR] [count] [trash] [empty] [save] [startup]\n", argv[0]);
            return 2;
        }
    }
    const auto wanted = [&](const char* group) { return groups.empty() || groups.count(group) > 0; };
    std::string program_dir = argv[0];
    program_dir = program_dir.find('/') == std::string::npos ? "." : program_dir.substr(0, program_dir.rfind('/'));
    try {
        if (wanted("count"))
            bench::run_count_bench(quick);
        if (wanted("trash"))
            bench::run_trash_bench(quick);
        if (wanted("empty"))
            bench::run_empty_bench(quick);
        if (wanted("save"))
            bench::run_save_bench(quick);
        if (wanted("startup"))
            bench::run_startup_bench(program_dir, quick);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trashlet-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
