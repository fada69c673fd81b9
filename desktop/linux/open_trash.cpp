#include "desktop/linux/open_trash.h"

#include "base/linux/posix_io.h"
#include "trash/linux/trash_dirs.h"
#include "trash/linux/trash_layout.h"
#include "base/log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktop {
namespace {

constexpr const char* kTrashUrl = "trash:///";

}  // namespace

int run_program_and_wait(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The child starts with no blocked signals and default handlers, whatever
    // the toolkit set up in this process.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (error != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> open_trash_commands(const std::string& home_trash_files_dir)
{
    return {
        {"xdg-open", kTrashUrl},
        {"gio", "open", kTrashUrl},
        {"xdg-open", home_trash_files_dir},
        {"gio", "open", home_trash_files_dir},
    };
}

std::vector<std::string> open_trash(const trash::TrashEnvironment& env, const ProgramRunner& run)
{
    const std::string trash = trash::home_trash_dir(env);
    const std::string files = trash::trash_layout::files_dir(trash);
    bool folders_made = false;
    for (auto& command : open_trash_commands(files)) {
        if (command.back() == files && !folders_made) {
            // The folder is opened directly: it must exist, as an empty trash may not yet.
            for (const std::string& folder : {files, trash::trash_layout::info_dir(trash)}) {
                if (const int error = posix::make_dirs(folder, 0700))
                    base::log_warning("cannot create " + folder + ": " + std::strerror(error));
            }
            folders_made = true;
        }
        if (run(command) == 0)
            return command;
    }
    return {};
}

void open_trash_in_background(const trash::TrashEnvironment& env)
{
    // Waiting for the opener tells whether it could show the trash; doing it
    // on a thread of its own keeps the window responsive and reaps the child.
    std::thread([env] {
        if (open_trash(env, run_program_and_wait).empty())
            base::log_warning("no file manager could show the trash (xdg-open and gio open both failed)");
    }).detach();
}

}  // namespace desktop
