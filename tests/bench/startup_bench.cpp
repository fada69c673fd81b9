// Start-up: from exec to the window's MapNotify, for the gadget with an
// empty and with a 100,000-item home trash and for a trivial Qt window, started in turns on a
// virtual display of their own (Xvfb, no window manager) with a session bus of their own.
#include "tests/bench/bench_groups.h"

#include "tests/bench/bench_trees.h"
#include "tests/bench/ratio.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace bench {

namespace {

// Ends a child with `signal` and waits for it.
void end_child(pid_t child, int signal)
{
    if (child > 0) {
        ::kill(child, signal);
        ::waitpid(child, nullptr, 0);
    }
}

// An Xvfb of our own and a connection that hears every window map on it.
class VirtualDisplay final {
public:
    VirtualDisplay()
    {
        for (int number = 170; number < 200 && !connection_; ++number) {
            if (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
                continue;
            name_ = ":" + std::to_string(number);
            server_ = start_quietly({"Xvfb", name_, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
            for (int tries = 0; tries < 100 && !connection_; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
                if (xcb_connection_has_error(c))
                    xcb_disconnect(c);
                else
                    connection_ = c;
            }
        }
        check(connection_ != nullptr, "cannot start Xvfb");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    ~VirtualDisplay()
    {
        if (connection_)
            xcb_disconnect(connection_);
        end_child(server_, SIGTERM);
    }

    const std::string& name() const { return name_; }

    // Drops the events of earlier runs.
    void forget_events()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Waits up to 10 s for a window to be mapped; false when none was.
    bool wait_for_map()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(event);
                if (mapped)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        return false;
    }

private:
    std::string name_;
    pid_t server_ = -1;
    xcb_connection_t* connection_ = nullptr;
};

// A D-Bus session bus, as every desktop session has one. Without it libdbus
// starts dbus-launch for each program that connects (the toolkit's screen-reader
// support does, the gadget's before its window maps, the trivial window's
// after), which costs several milliseconds that no desktop pays.
class SessionBus final {
public:
    explicit SessionBus(const std::string& dir) : socket_(dir + "/bus")
    {
        daemon_ = start_quietly({"dbus-daemon", "--session", "--nofork", "--address=" + address_of(socket_)});
        for (int tries = 0; tries < 100 && ::access(socket_.c_str(), F_OK) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        check(::access(socket_.c_str(), F_OK) == 0, "cannot start dbus-daemon");
    }

    ~SessionBus() { end_child(daemon_, SIGTERM); }

    std::string address() const { return address_of(socket_); }

private:
    static std::string address_of(const std::string& socket) { return "unix:path=" + socket; }

    std::string socket_;
    pid_t daemon_ = -1;
};

// Starts `program` with `env` added, waits for its window, ends it; the
// seconds from just before the fork to the map.
double time_to_map(VirtualDisplay& display, const std::string& program, const std::vector<std::string>& env)
{
    display.forget_events();
    const auto start = Clock::now();
    const pid_t child = start_quietly({program}, env);
    const bool mapped = display.wait_for_map();
    const double seconds = seconds_since(start);
    end_child(child, SIGKILL);
    check(mapped, program + " mapped no window");
    return seconds;
}

}  // namespace

void run_startup_bench(const std::string& program_dir, bool quick)
{
    std::printf("# start-up: exec to MapNotify, the gadget with an empty and a 100,000-item trash against a trivial Qt "
                "window\n");
    if (!installed("Xvfb")) {
        std::printf("# Xvfb is not installed: no start-up comparison\n");
        return;
    }
    if (!installed("dbus-daemon")) {
        std::printf("# dbus-daemon is not installed: no start-up comparison\n");
        return;
    }
    VirtualDisplay display;
    const testing_support::TempDir busDir;
    const SessionBus bus(busDir.path());
    const std::string gadget = program_dir + "/trashlet";
    const std::string trivial = program_dir + "/trashlet-trivial-window";
    for (const int items : {0, 100'000}) {
        testing_support::TempDir home;
        const auto env = environment_in(home);
        make_trash(env.xdg_data_home + "/Trash", items);
        make_dir(home / "runtime");
        flush_file_system(home.path());
        const std::vector<std::string> vars = {
            "DISPLAY=" + display.name(), "HOME=" + home.path(), "XDG_DATA_HOME=" + env.xdg_data_home,
            "XDG_RUNTIME_DIR=" + home / "runtime", "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
        print_ratio("startup_vs_trivial_window." + std::to_string(items),
                    interleave(
                        quick ? 7 : 15, [&] { return time_to_map(display, gadget, vars); },
                        [&] { return time_to_map(display, trivial, vars); }, 2));
    }
}

}  // namespace bench
