#pragma once

#include "trash/linux/environment.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

void check(bool ok, const std::string& what);
void make_dir(const std::string& path);

// A trash at `trash_dir` holding `items` items as trashing leaves them: each
// an info file with its Path= and DeletionDate= lines and an entry in files/;
// with `folders`, every odd item is a folder holding two small files.
void make_trash(const std::string& trash_dir, int items, bool folders = false);

// `count` small files in a new folder `dir`; their paths.
std::vector<std::string> make_files(const std::string& dir, int count);

// Writes back everything on the file system of `path`, so that work left
// over from building a tree (delayed allocation, dirty pages) is not paid
// inside a timed part.
void flush_file_system(const std::string& path);

// A home folder inside `home` with its data folder, counting and trashing
// against the system's own mount table.
trash::TrashEnvironment environment_in(const testing_support::TempDir& home);

// Starts `argv` (searched on PATH when it names no folder) with extra
// environment entries, its output thrown away and, when `input` is an open
// descriptor, that on its standard input.
pid_t start_quietly(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, int input = -1);

// Runs a program (searched on PATH) with extra environment entries and
// `input` on its standard input; its exit status, -1 when it did not exit.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, const char* input = nullptr);
bool installed(const std::string& program);

}  // namespace bench
