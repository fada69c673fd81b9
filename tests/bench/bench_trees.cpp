/*
 * Builds the trees that the benchmarks measure and runs other programs with their output
 * discarded. Files are created relative to an open folder descriptor, and the steps that must
 * succeed go through check(), which turns a failed system call into an exception. run() builds on
 * start_quietly(): it feeds the child through a pipe and waits for it, while a direct caller of
 * start_quietly() has to wait for the child itself.
 */
#include "tests/bench/bench_trees.h"

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Adds the text for the current errno, so call it directly after the system call it judges.
void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Makes one level only and throws if the folder exists, so each tree needs a new path in an
// existing parent.
void make_dir(const std::string& path) { check(::mkdir(path.c_str(), 0700) == 0, "mkdir " + path); }

namespace {

void write_small(int dir_fd, const std::string& name, const std::string& text)
{
    const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "create " + name);
    // A short write counts as a failure too.
    check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write " + name);
    ::close(fd);
}

int open_dir(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(fd >= 0, "open " + path);
    return fd;
}

}  // namespace

void make_trash(const std::string& trash_dir, int items, bool folders)
{
    make_dir(trash_dir);
    make_dir(trash_dir + "/files");
    make_dir(trash_dir + "/info");
    const int files = open_dir(trash_dir + "/files");
    const int info = open_dir(trash_dir + "/info");
    for (int i = 0; i < items; ++i) {
        const std::string name = "trashed item " + std::to_string(i) + ".txt";
        // With four items, 1 and 3 become folders and 0 and 2 stay files.
        if (folders && i % 2 == 1) {
            check(::mkdirat(files, name.c_str(), 0700) == 0, "mkdirat");
            const int sub = ::openat(files, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            write_small(sub, "a.txt", "a\n");
            write_small(sub, "b.txt", "b\n");
            ::close(sub);
        } else {
            write_small(files, name, "trashed\n");
        }
        // The info file is named after its entry plus .trashinfo; spaces in Path= are written as
        // %20.
        write_small(info, name + ".trashinfo",
                    "[Trash Info]\nPath=/home/user/Documents/trashed%20item%20" + std::to_string(i)
                        + ".txt\nDeletionDate=2024-01-01T12:00:00\n");
    }
    ::close(files);
    ::close(info);
}

std::vector<std::string> make_files(const std::string& dir, int count)
{
    make_dir(dir);
    const int fd = open_dir(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "dropped file " + std::to_string(i) + ".txt";
        write_small(fd, name, "some text\n");
        paths.push_back(dir + "/" + name);
    }
    ::close(fd);
    return paths;
}

void flush_file_system(const std::string& path)
{
    // syncfs() takes any descriptor on the file system; open_dir() requires `path` to be a folder.
    const int fd = open_dir(path);
    check(::syncfs(fd) == 0, "syncfs");
    ::close(fd);
}

trash::TrashEnvironment environment_in(const testing_support::TempDir& home)
{
    trash::TrashEnvironment env;
    env.home = home.path();
    env.xdg_data_home = home / "data";
    env.uid = ::geteuid();
    ::mkdir(env.xdg_data_home.c_str(), 0700);
    return env;
}

pid_t start_quietly(const std::vector<std::string>& argv, const std::vector<std::string>& env, int input)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The copy made by dup2() stays open across exec even when `input` itself closes.
        if (input >= 0)
            ::dup2(input, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // putenv() keeps the pointer, not a copy; the strings live in the child's memory until
        // exec replaces it.
        for (const auto& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp() returns only on failure; _exit() then skips the exit handlers and stdio buffers
        // inherited from the parent.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return child;
}

int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const char* input)
{
    // Both ends close on exec: the program sees its input end as descriptor 0 only.
    int in[2];
    check(::pipe2(in, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = start_quietly(argv, env, in[0]);
    ::close(in[0]);
    // Closing the write end afterwards gives the program its end of input, at once when `input` is
    // null.
    if (input)
        (void)!::write(in[1], input, std::strlen(input));
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that could not be executed shows as 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool installed(const std::string& program) { return run({"sh", "-c", "command -v '" + program + "'"}) == 0; }

}  // namespace bench
