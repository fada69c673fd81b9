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

    // True when this process holds the lock; false when another copy does
    // (or the lock file cannot be made, in which case we run anyway).
    bool acquired() const { return acquired_; }
    bool another_copy_runs() const { return another_copy_runs_; }

private:
    std::intptr_t handle_ = -1;  // the platform's hold on the lock (a descriptor on Linux)
    bool acquired_ = false;
    bool another_copy_runs_ = false;
};

}  // namespace shell
