#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace desktop {

// Where a lock may lie, in this order (Linux; Windows has one named mutex
// for the session): the system's runtime folder of the user and a folder in
// the user's home.
struct InstanceLockPlaces {
    std::string runtime_folder;
    std::string home;
    // The current user's: /run/user/UID and the home in the password
    // database, from the user id alone. No environment variable
    // ($XDG_RUNTIME_DIR, $TMPDIR, $HOME) moves them, so that copies started
    // by different launchers, sessions or terminals find the same lock.
    static InstanceLockPlaces of_current_user();
};

// Marks the one running copy of the program for the current user, and
// carries a later copy's request to bring the running gadget into view. The
// lock is held for the life of the object and released by the system however
// the process ends. No other user can take it or hold it against this one.
class InstanceLock final {
public:
    // `name` names the lock, in the current user's places.
    explicit InstanceLock(const std::string& name);
    // The same in other places (for tests).
    InstanceLock(const std::string& name, const InstanceLockPlaces& places);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another copy holds the lock. When the lock cannot be made at
    // all this is false, and the program runs anyway.
    bool another_copy_runs() const;

    // For a later copy: asks the running copy to bring its gadget into view,
    // without waiting for it. False when it could not be told (it is still
    // starting, or listens for no such request).
    bool ask_running_copy_to_show() const;

    // For the running copy: what an event loop watches for the requests of
    // later copies (a descriptor to read on Linux, an event to wait for on
    // Windows); -1 when there is none.
    std::intptr_t show_requests() const;

    // Consumes the requests that arrived; true when at least one came from
    // this user.
    bool take_show_requests();

    // Which lock was taken or found, in words, for the log.
    const std::string& description() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace desktop
