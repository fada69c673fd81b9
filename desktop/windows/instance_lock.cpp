#include "desktop/instance_lock.h"

#include "base/log.h"

#include <string>

#include <windows.h>

namespace desktop {

// A named mutex marks the running copy; the system removes it when the
// process ends, however it ends. Beside it the running copy keeps an event
// of the same name with ".Show" after it, which a later copy sets.
// The places of a Linux lock have no meaning here.
struct InstanceLock::State {
    HANDLE mutex = nullptr;
    HANDLE show = nullptr;  // manual reset: take_show_requests() resets it
    std::string show_name;
    bool another_copy_runs = false;
    std::string description;
};

InstanceLockPlaces InstanceLockPlaces::of_current_user()
{
    return {};
}

InstanceLock::InstanceLock(const std::string& name) : InstanceLock(name, InstanceLockPlaces::of_current_user()) {}

InstanceLock::InstanceLock(const std::string& name, const InstanceLockPlaces&) : state_(std::make_unique<State>())
{
    state_->show_name = name + ".Show";
    state_->description = "the named mutex " + name;
    if (HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str())) {
        CloseHandle(existing);
        state_->another_copy_runs = true;
        return;
    }
    HANDLE created = CreateMutexA(nullptr, FALSE, name.c_str());
    // Two copies started at the same moment both miss the mutex when they
    // look; the later one to create it is told it already exists.
    if (created && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(created);
        state_->another_copy_runs = true;
        return;
    }
    if (!created) {
        base::log_warning("cannot create the single-instance mutex " + name + " (error " + std::to_string(GetLastError()) +
                    "); running without it");
        state_->description = "no single-instance lock";
        return;
    }
    state_->mutex = created;
    state_->show = CreateEventA(nullptr, TRUE, FALSE, state_->show_name.c_str());
    if (!state_->show)
        base::log_warning("cannot create the event " + state_->show_name + " (error " + std::to_string(GetLastError()) +
                    "); a later start cannot show the gadget");
    base::log_info("single-instance lock: " + state_->description);
}

InstanceLock::~InstanceLock()
{
    if (state_->show)
        CloseHandle(state_->show);
    if (state_->mutex)
        CloseHandle(state_->mutex);
}

bool InstanceLock::another_copy_runs() const
{
    return state_->another_copy_runs;
}

bool InstanceLock::ask_running_copy_to_show() const
{
    if (!state_->another_copy_runs)
        return false;
    HANDLE show = OpenEventA(EVENT_MODIFY_STATE, FALSE, state_->show_name.c_str());
    if (!show)
        return false;
    const bool set = SetEvent(show) != FALSE;
    CloseHandle(show);
    return set;
}

std::intptr_t InstanceLock::show_requests() const
{
    return state_->show ? reinterpret_cast<std::intptr_t>(state_->show) : -1;
}

bool InstanceLock::take_show_requests()
{
    if (!state_->show || WaitForSingleObject(state_->show, 0) != WAIT_OBJECT_0)
        return false;
    ResetEvent(state_->show);
    return true;
}

const std::string& InstanceLock::description() const
{
    return state_->description;
}

}  // namespace desktop
