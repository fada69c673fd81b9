#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Marks the one running copy of the program for the current user. The lock is
// held for the life of the object and released by the system however the
// process ends.
class InstanceLock final {
public:
    // `name` names the lock file; `runtime_dir` is $XDG_RUNTIME_DIR (may be
    // empty, then a per-user folder in the system's temporary folder is used).
    InstanceLock(const std::string& name, const std::string& runtime_dir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another copy holds the lock. When the lock cannot be made at
    // all this is false, and the program runs anyway.
    bool another_copy_runs() const { return another_copy_runs_; }

private:
    std::intptr_t handle_ = -1;  // the platform's hold on the lock (a descriptor on Linux)
    bool another_copy_runs_ = false;
};

}  // namespace shell
