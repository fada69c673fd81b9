/*
 * Runs external programs for the tests and mounts scratch file systems with their help. run_tool
 * does the forking, piping and waiting; the other helpers hand it short sh scripts and pass names
 * as $0, so the shell does not parse them as script text. ScratchVolume notes in mounted_ whether
 * its constructor mounted anything, and its destructor unmounts only then.
 */
#include "tests/trash_ops/tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trash_ops_testing {

ToolRun run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& input, const std::string& cwd)
{
    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec keeps the program from inheriting the write end of its own input, which would
    // hold off end of file; the dup2 copies lack the flag and survive.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(out_pipe[1], 2);
        // A failed chdir shows up as status 126 and a failed exec as 127, like ordinary exit
        // statuses.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        // Set before execvp, so a PATH given in `env` also decides which program is found.
        for (const auto& assignment : env)
            ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (!input.empty())
        (void)!::write(in_pipe[1], input.data(), input.size());
    ::close(in_pipe[1]);
    ToolRun run;
    char buffer[4096];
    ssize_t n;
    // Reads to end of file before waiting, so a program with much output cannot block on a full
    // pipe.
    while ((n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            run.out.append(buffer, static_cast<std::size_t>(n));
    ::close(out_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool have_program(const std::string& program)
{
    return run_tool({"sh", "-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

std::string checksums_under(const std::string& dir)
{
    // Thanks to -r an empty folder gives an empty string, not the checksum of empty input.
    return run_tool({"sh", "-c", "cd \"$0\" && find . -type f -print0 | sort -z | xargs -0r sha256sum", dir}).out;
}

ScratchVolume::ScratchVolume(const std::string& image, const std::string& dir) : dir_(dir)
{
    if (::geteuid() != 0) {
        error_ = "mounting a scratch file system needs root";
        return;
    }
    ::mkdir(dir.c_str(), 0755);
    const ToolRun made = run_tool({"sh", "-c", "truncate -s 32M \"$0\" && mkfs.ext4 -q -F \"$0\"", image});
    if (made.status == 0 && run_tool({"mount", "-o", "loop", image, dir}).status == 0) {
        mounted_ = true;
        return;
    }
    // Reached when making or mounting the image failed.
    if (::mount("none", dir.c_str(), "tmpfs", 0, "size=32m,mode=0755") == 0) {
        mounted_ = true;
        return;
    }
    error_ = "neither a loop-mounted ext4 image nor tmpfs could be mounted: " + made.out;
}

ScratchVolume::~ScratchVolume()
{
    // A plain unmount fails while something is still in use; the lazy one detaches the mount point
    // anyway.
    if (mounted_ && ::umount(dir_.c_str()) != 0)
        ::umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace trash_ops_testing
