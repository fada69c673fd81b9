/*
 * Runs a callback in a forked child and brings its string back through a pipe, so the parent keeps
 * its own user. As root, the constructor looks up the ids of nobody, give() hands a tree to them,
 * and run() drops to them in the child before calling the callback. Without root the ids are the
 * process's own, give() changes nothing and run() calls the callback directly.
 */
#include "tests/trash_count/nobody.h"

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace trash_count_test {

Nobody::Nobody() : uid_(::getuid()), gid_(::getgid()), as_root_(::geteuid() == 0)
{
    if (!as_root_)
        return;
    const passwd* entry = ::getpwnam("nobody");
    if (!entry)
        throw std::runtime_error("no user nobody");
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
}

void Nobody::give(const std::string& path) const
{
    if (!as_root_)
        return;
    // lchown changes a link itself, not the file it points to.
    if (::lchown(path.c_str(), uid_, gid_) != 0)
        throw std::runtime_error("chown failed: " + path);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (::lchown(entry.path().c_str(), uid_, gid_) != 0)
            throw std::runtime_error("chown failed: " + entry.path().string());
    }
}

std::string output_of_child(const std::function<std::string()>& body)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipe_fds[0]);
        const std::string out = body();
        const bool written = ::write(pipe_fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    // Reading to the end comes before waitpid: a child whose output overfills the pipe would block
    // while the parent waited for it.
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed with status " + std::to_string(status);
    return out;
}

std::string Nobody::run(const std::function<std::string()>& body) const
{
    if (!as_root_)
        return body();
    return output_of_child([&] {
        // The uid goes last, since after setuid gives up root the group calls would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
            ::_exit(2);
        return body();
    });
}

}  // namespace trash_count_test
