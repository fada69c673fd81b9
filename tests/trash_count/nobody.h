#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace trash_count_test {

// What `body` returns, computed in a child process (for code that changes the
// process's user or namespaces); a message when the child fails.
std::string output_of_child(const std::function<std::string()>& body);

// Runs code as the unprivileged user "nobody", for checks that root's
// permission to read everything would defeat. When the tests do not run as
// root, the code runs in the test process itself.
class Nobody final {
public:
    Nobody();
    uid_t uid() const { return uid_; }
    // Hands everything under `path` to the user the code runs as.
    void give(const std::string& path) const;
    // The string `body` returns, computed in a child process as nobody.
    std::string run(const std::function<std::string()>& body) const;

private:
    uid_t uid_;
    gid_t gid_;
    bool as_root_;
};

}  // namespace trash_count_test
