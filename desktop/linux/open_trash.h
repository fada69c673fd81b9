#pragma once

#include "trash/linux/environment.h"

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// Runs a program with an argument vector (argv[0] looked up on PATH, never
// through a shell) and waits for it. Returns its exit status, or -1 when it
// could not be started or did not exit normally.
using ProgramRunner = std::function<int(const std::vector<std::string>& argv)>;

// The real runner: posix_spawnp, then waitpid for that child.
int run_program_and_wait(const std::vector<std::string>& argv);

// The commands tried, in order, to show the trash: the desktop's URL opener
// with trash:/// (xdg-open, then gio open), then the same openers with the
// home trash's files/ folder. An opener that cannot show trash:/// (no handler
// for the scheme; gio without gvfs) exits with a non-zero status, which moves
// on to the next command.
std::vector<std::vector<std::string>> open_trash_commands(const std::string& home_trash_files_dir);

// Runs the commands of open_trash_commands until one exits with status 0,
// creating the home trash's folders before the folder is offered. Returns the
// command that succeeded, empty when none did (not reported to the user).
std::vector<std::string> open_trash(const trash::TrashEnvironment& env, const ProgramRunner& run);

// open_trash with the real runner on a detached thread, so the caller does not
// wait for the file manager and every child is reaped.
void open_trash_in_background(const trash::TrashEnvironment& env);

}  // namespace desktop
