#pragma once

#include <string>

namespace bench {

// Each group prints its ratios ("ratio NAME MIN MEDIAN N") and times; `quick`
// leaves out the largest trees.
void run_count_bench(bool quick);
void run_trash_bench(bool quick);
void run_empty_bench(bool quick);
// One save of the settings file.
void run_save_bench(bool quick);
// `program_dir` holds trashlet and trashlet-trivial-window.
void run_startup_bench(const std::string& program_dir, bool quick);

}  // namespace bench
