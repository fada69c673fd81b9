// One copy per user: an advisory lock (flock) on a file in a folder that only
// the user can change, found from the user id alone: the system's runtime
// folder of the user (/run/user/UID, which logind makes at login), else a
// folder in the home that the password database gives (~/.cache/trashlet,
// the file named after the machine, for a home shared by several). Where
// neither can be had, an abstract Unix socket named after the user. Beside
// the lock the running copy listens on a Unix socket; a later copy's
// connection asks it to show its gadget.
#include "desktop/instance_lock.h"

#include "base/linux/posix_io.h"
#include "base/log.h"
#include "desktop/linux/private_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace desktop {

namespace {

struct Held {
    posix::UniqueFd folder;     // the lock's folder, for the socket's name
    posix::UniqueFd lock;       // the locked file (folder locks)
    posix::UniqueFd listening;  // the running copy's socket (also the lock, for the abstract socket)
    std::string socket_name;    // the socket in `folder` (unlinked at the end)
    std::string address;        // sun_path of the socket, as many bytes as it takes
    bool another_copy_runs = false;
    std::string description = "no single-instance lock";
};

const uid_t kUser = ::getuid();

std::string why(int error)
{
    return std::strerror(error);
}

// The lock's folder in the system's runtime folder of the user: that folder
// itself, when it is there (only the system makes it).
std::optional<PrivateFolder> runtime_place(const std::string& runtime_folder, std::string& problem)
{
    if (runtime_folder.empty()) {
        problem = "none";
        return std::nullopt;
    }
    return open_private_folder(runtime_folder, false, problem);
}

// The lock's folder in the user's home, made when missing (0700).
std::optional<PrivateFolder> home_place(const std::string& home, std::string& problem)
{
    if (home.empty() || home[0] != '/') {
        problem = "no home in the password database";
        return std::nullopt;
    }
    // The home itself is never made: a missing one (/nonexistent) has no place.
    const std::optional<std::string> resolved = posix::real_path(home);
    if (!resolved) {
        problem = why(errno);
        return std::nullopt;
    }
    const std::string dir = *resolved + "/.cache/trashlet";
    if (const int error = posix::make_dirs(dir, 0700)) {
        problem = dir + ": " + why(error);
        return std::nullopt;
    }
    return open_private_folder(dir, true, problem);
}

// The machine's name, so that machines sharing a home each have their lock.
std::string machine_name()
{
    utsname names {};
    return ::uname(&names) == 0 && names.nodename[0] ? names.nodename : "localhost";
}

struct Address {
    sockaddr_un sun {};
    socklen_t length = 0;
};

Address address_of(const std::string& path)
{
    Address address;
    address.sun.sun_family = AF_UNIX;
    std::memcpy(address.sun.sun_path, path.data(), path.size());
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return address;
}

// The sun_path that reaches `name` in the folder `dir` (open as `folder`):
// its path, or, when that is too long for a socket address, the path
// through the open folder.
std::string socket_path(const std::string& dir, int folder, const std::string& name)
{
    std::string path = dir + "/" + name;
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

posix::UniqueFd new_socket()
{
    return posix::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The user id of the process listening at `address`; nothing when none
// answers.
std::optional<uid_t> listener_of(const std::string& address)
{
    const posix::UniqueFd fd = new_socket();
    if (!fd)
        return std::nullopt;
    const Address to = address_of(address);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to.sun), to.length) != 0)
        return std::nullopt;
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer.uid;
}

// Binds a listening socket at `address`; errno on failure.
int listen_at(posix::UniqueFd& fd, const std::string& address)
{
    fd = new_socket();
    if (!fd)
        return errno;
    const Address at = address_of(address);
    // A long queue: copies started at the same moment ask who listens
    // before this copy's event loop takes their connections, and one that
    // finds the queue full cannot tell whose socket it is.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&at.sun), at.length) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0) {
        const int error = errno;
        fd.reset();
        return error;
    }
    return 0;
}

// The lock file in a private folder; false when it cannot be made there.
bool lock_in_folder(Held& state, PrivateFolder place, const std::string& name)
{
    posix::UniqueFd folder = std::move(place.fd);
    const std::string& dir = place.path;
    posix::UniqueFd lock(::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) {
        base::log_warning("cannot open the single-instance lock " + dir + "/" + name + ": " + why(errno));
        return false;
    }
    state.socket_name = name + ".sock";
    state.address = socket_path(dir, folder.get(), state.socket_name);
    state.description = "the lock file " + dir + "/" + name;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            base::log_warning("cannot lock " + dir + "/" + name + ": " + why(errno));
            return false;
        }
        state.another_copy_runs = true;
        state.folder = std::move(folder);
        return true;
    }
    state.lock = std::move(lock);
    state.folder = std::move(folder);
    // A socket left by a copy that was killed: the lock says it is nobody's.
    ::unlinkat(state.folder.get(), state.socket_name.c_str(), 0);
    if (state.address.empty() || listen_at(state.listening, state.address) != 0) {
        base::log_warning("cannot listen at " + dir + "/" + state.socket_name + "; a later start cannot show the gadget");
        state.address.clear();
    }
    return true;
}

// An abstract socket named after the user: it needs no folder, and the
// system releases the name when the process ends. Anyone may bind a name,
// so a name held by another user is passed over for the next one; and
// since such a name may be let go later, a copy first looks for one of its
// own at every name before it takes the first free one.
std::string abstract_name(const std::string& name, int n)
{
    return '\0' + name + "-" + std::to_string(kUser) + (n ? "-" + std::to_string(n) : "");
}

std::string shown(const std::string& address)
{
    return "@" + address.substr(1);
}

// The user id of whoever holds `address`, asked a few times: a copy may be
// between its bind and its listen for a moment.
std::optional<uid_t> holder_of(const std::string& address)
{
    std::optional<uid_t> holder;
    for (int attempt = 0; attempt < 20 && !holder; ++attempt) {
        holder = listener_of(address);
        if (!holder)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return holder;
}

void lock_by_abstract_socket(Held& state, const std::string& name)
{
    constexpr int kNames = 8;
    for (int n = 0; n < kNames; ++n) {
        const std::string address = abstract_name(name, n);
        if (listener_of(address) == kUser) {
            state.address = address;
            state.another_copy_runs = true;
            state.description = "the abstract socket " + shown(address);
            return;
        }
    }
    for (int n = 0; n < kNames; ++n) {
        const std::string address = abstract_name(name, n);
        const int error = listen_at(state.listening, address);
        if (error == 0) {
            state.address = address;
            state.description = "the abstract socket " + shown(address);
            return;
        }
        if (error != EADDRINUSE) {
            base::log_warning("cannot bind the abstract socket " + shown(address) + ": " + why(error));
            return;
        }
        const std::optional<uid_t> holder = holder_of(address);
        if (holder == kUser) {
            state.address = address;
            state.another_copy_runs = true;
            state.description = "the abstract socket " + shown(address);
            return;
        }
        base::log_warning("the abstract socket " + shown(address) + " is held by " +
                          (holder ? "user " + std::to_string(*holder) : std::string("a process that does not answer")));
    }
    base::log_warning("every abstract socket name of the single-instance lock is taken");
}

}  // namespace

struct InstanceLock::State : Held {};

InstanceLockPlaces InstanceLockPlaces::of_current_user()
{
    InstanceLockPlaces places{.runtime_folder = "/run/user/" + std::to_string(kUser), .home = {}};
    // The password database, not $HOME: a copy started with another HOME
    // (a test, a sudo -E, a launcher) must find the same lock.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(kUser, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir)
        places.home = found->pw_dir;
    return places;
}

InstanceLock::InstanceLock(const std::string& name) : InstanceLock(name, InstanceLockPlaces::of_current_user()) {}

InstanceLock::InstanceLock(const std::string& name, const InstanceLockPlaces& places)
    : state_(std::make_unique<State>())
{
    std::string problem;
    if (std::optional<PrivateFolder> folder = runtime_place(places.runtime_folder, problem)) {
        if (lock_in_folder(*state_, std::move(*folder), name)) {
            base::log_info("single-instance lock: " + state_->description);
            return;
        }
    } else {
        // Usual where no login manager makes it: not worth a warning.
        base::log_info("the runtime folder " + places.runtime_folder + " cannot hold the single-instance lock: " +
                       problem);
    }
    if (std::optional<PrivateFolder> folder = home_place(places.home, problem)) {
        if (lock_in_folder(*state_, std::move(*folder), name + "-" + machine_name())) {
            base::log_info("single-instance lock: " + state_->description);
            return;
        }
    } else {
        base::log_warning("the home " + places.home + " cannot hold the single-instance lock: " + problem);
    }
    lock_by_abstract_socket(*state_, name);
    if (state_->address.empty()) {
        base::log_warning("no single-instance lock could be taken; running without one");
        state_->description = "no single-instance lock";
    } else {
        base::log_warning("single-instance lock: " + state_->description);
    }
}

InstanceLock::~InstanceLock()
{
    // Still holding the lock: the socket's name is ours to remove.
    if (state_->listening && state_->folder)
        ::unlinkat(state_->folder.get(), state_->socket_name.c_str(), 0);
}

bool InstanceLock::another_copy_runs() const
{
    return state_->another_copy_runs;
}

bool InstanceLock::ask_running_copy_to_show() const
{
    if (!state_->another_copy_runs || state_->address.empty())
        return false;
    // The connection itself is the request; the running copy accepts it when
    // its event loop gets to it, and nothing here waits for that.
    return listener_of(state_->address) == kUser;
}

std::intptr_t InstanceLock::show_requests() const
{
    return state_->listening ? state_->listening.get() : -1;
}

bool InstanceLock::take_show_requests()
{
    bool any = false;
    if (!state_->listening)
        return false;
    for (;;) {
        const posix::UniqueFd peer(::accept4(state_->listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return any;
        }
        ucred cred {};
        socklen_t size = sizeof cred;
        // An abstract socket can be reached by anyone: only the user's own
        // later copies may call the gadget forward.
        if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == kUser)
            any = true;
    }
}

const std::string& InstanceLock::description() const
{
    return state_->description;
}

}  // namespace desktop
