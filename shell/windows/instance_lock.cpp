#include "shell/instance_lock.h"

#include "shell/log.h"

#include <string>

#include <windows.h>

namespace shell {

// A named mutex marks the running copy; the system removes it when the
// process ends, however it ends. `runtime_dir` has no meaning here.
InstanceLock::InstanceLock(const std::string& name, const std::string&)
{
    if (HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str())) {
        CloseHandle(existing);
        another_copy_runs_ = true;
        return;
    }
    HANDLE created = CreateMutexA(nullptr, FALSE, name.c_str());
    // Two copies started at the same moment both miss the mutex when they
    // look; the later one to create it is told it already exists.
    if (created && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(created);
        another_copy_runs_ = true;
        return;
    }
    if (!created) {
        log_warning("cannot create the single-instance mutex " + name + " (error " + std::to_string(GetLastError()) +
                    "); running without it");
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(created);
}

InstanceLock::~InstanceLock()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace shell
