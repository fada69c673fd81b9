// The trash under load: the program's own trashing and emptying code (the
// driver, trash_stress_driver) works on one trash together with real peers --
// trash-put, gio trash, restores (a scripted one that moves the item back and
// then removes its info file, as trash-cli does, and trash-restore itself; and
// one that aims at the folder being deleted while the driver empties) and
// plain removals -- and is killed at a random moment of a drop or of an
// emptying. Then every original is looked for:
// - where it was (unchanged), or in the trash as a whole item (its file and an
//   info file naming it), or gone because an emptying listed it (the driver
//   writes what it listed before it deletes anything; an item restored since
//   it was listed and trashed again is another item, with another info file)
//   or because a peer removed it;
// - nothing else is gone: "lost" counts originals that no emptying listed,
//   "unlisted deleted" those whose listed item had been restored since;
// - at most one item is incomplete (half deleted, or one half of it) and only
//   when the kill fell in an emptying; at most one info file is without its
//   item (named by the killed drop) and only when the kill fell in a drop.
// - an original back where it was (restored) is whole: a restore that said it
//   was done never brings back less than the item held ("short restores");
// - no trial leaves a trash at the top of the machine's volumes (/.Trash-UID).
//
//   trash_stress --driver PATH [--trials N | --minutes M] [--items N] [--seed N] [--keep] [--shared-volume]
//
// Each trial has its own HOME and XDG_DATA_HOME in a fresh folder under
// $TMPDIR (or /tmp), with the originals beside them, the folder a tmpfs volume
// of its own in a mount namespace of the test's own (as root, or where user
// namespaces may be made; --shared-volume leaves them on $TMPDIR's volume).
// --minutes runs trials until that time is up.
// The last line is "stress: N passed, M failed"; the exit status is 0 when
// every trial passed, 77 when a peer program is missing.
#include "tests/stress/stress_check.h"
#include "tests/stress/stress_files.h"
#include "tests/stress/stress_peers.h"
#include "tests/trash_ops/tool_runner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace trash_stress;
using trash_ops_testing::have_program;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kCycles = 2;  // cycles of drop and emptying in which the kill may fall (the driver has two more)

struct Options {
    std::string driver;
    int trials = 3;
    double minutes = 0;  // when above 0: trials until this time is up
    int items = 1500;
    unsigned seed = std::random_device {}();
    bool keep = false;
    bool own_volumes = false;  // each trial's folder a tmpfs volume (private mounts)
};

// A mount namespace of the program's own whose mounts do not propagate back
// (as `unshare -m` does): as root directly, else inside a user namespace
// that maps the user to itself. False when neither may be made.
bool enter_private_mounts()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        if (!write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The trashes a peer would make at the top of a real volume: / and the
// volume that holds $TMPDIR (found by walking up while the device stays).
std::vector<std::string> top_trashes()
{
    const std::string uid = std::to_string(::geteuid());
    const char* tmp = std::getenv("TMPDIR");
    std::string top = tmp && *tmp ? tmp : "/tmp";
    struct stat st {};
    if (::stat(top.c_str(), &st) == 0) {
        const dev_t dev = st.st_dev;
        while (top.size() > 1) {
            const auto slash = top.find_last_of('/');
            const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
            if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev)
                break;
            top = parent;
        }
    }
    std::vector<std::string> places {"/.Trash-" + uid, "/.Trash/" + uid};
    if (top != "/")
        for (const std::string& place : {top + "/.Trash-" + uid, top + "/.Trash/" + uid})
            places.push_back(place);
    return places;
}

std::vector<std::string> existing(const std::vector<std::string>& paths)
{
    std::vector<std::string> found;
    for (const auto& path : paths)
        if (exists(path))
            found.push_back(path);
    return found;
}

struct Marker {
    char kind = 0;  // P p E e z, as the driver writes them
    int cycle = -1;
    std::size_t count = 0;
    Clock::time_point at;
};

// Average lengths of each cycle's drop and emptying so far, for the kill delays.
struct PhaseLengths {
    struct Average {
        double ms;
        int count = 0;
        void add(double sample) { ms = (ms * count + sample) / (count + 1), ++count; }
    };
    std::vector<Average> drop = std::vector<Average>(kCycles, Average {100});
    std::vector<Average> empty = std::vector<Average>(kCycles, Average {100});
    void add(const std::vector<Marker>& markers)
    {
        for (std::size_t i = 1; i < markers.size(); ++i) {
            const double ms = std::chrono::duration<double, std::milli>(markers[i].at - markers[i - 1].at).count();
            const int cycle = markers[i].cycle;
            if (cycle < 0 || cycle >= kCycles || markers[i - 1].cycle != cycle)
                continue;
            if (markers[i - 1].kind == 'P' && markers[i].kind == 'p')
                drop[cycle].add(ms);
            if (markers[i - 1].kind == 'E' && markers[i].kind == 'e')
                empty[cycle].add(ms);
        }
    }
    double mean(const std::vector<Average>& of) const
    {
        double sum = 0;
        for (const auto& a : of)
            sum += a.ms;
        return sum / of.size();
    }
};

class DriverOutput {
public:
    explicit DriverOutput(int fd) : fd_(fd) {}
    // Reads what is there within `timeout`; false at the end of the output.
    bool pump(int timeout_ms)
    {
        pollfd p {fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::istringstream line(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            Marker m;
            line >> m.kind >> m.cycle >> m.count;
            m.at = Clock::now();
            markers.push_back(m);
        }
        return true;
    }
    std::vector<Marker> markers;

private:
    int fd_;
    std::string pending_;
};

struct Totals {
    int passed = 0, failed = 0;
    std::size_t originals = 0, trashed_by_driver = 0, emptied = 0, lost = 0, unlisted_deleted = 0;
    std::size_t most_incomplete = 0, most_lone_info = 0, short_restores = 0;
    std::map<std::string, std::size_t> kills, peer_done;
};

bool run_trial(int trial, const Options& options, std::mt19937& random, PhaseLengths& lengths, Totals& totals)
{
    const auto top_trashes_before = existing(top_trashes());
    const Folders f = make_folders(options.own_volumes);
    const auto originals = make_originals(f, options.items, random);
    ::setenv("HOME", f.home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", f.data.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("LANG", "C.UTF-8", 1);

    std::vector<pid_t> peers;
    for (const Peer peer : {Peer::TrashPut, Peer::Gio, Peer::Restore, Peer::Remove, Peer::AimedRestore}) {
        const unsigned seed = static_cast<unsigned>(random());
        const pid_t pid = ::fork();
        if (pid == 0)
            peer_main(peer, f, originals, seed);
        peers.push_back(pid);
    }

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const std::string seed = std::to_string(random());
    const pid_t driver = ::fork();
    if (driver == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open((f.logs + "/driver.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::execl(options.driver.c_str(), options.driver.c_str(), f.paths.c_str(), f.mountinfo.c_str(),
                f.records.c_str(), seed.c_str(), std::to_string(kCycles + 2).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    DriverOutput output(out[0]);

    // The kill: in a drop or an emptying of a random cycle, at a random moment
    // within its usual length.
    const char target = std::uniform_int_distribution<int>(0, 1)(random) ? 'P' : 'E';
    const int target_cycle = std::uniform_int_distribution<int>(0, kCycles - 1)(random);
    const double length = (target == 'P' ? lengths.drop : lengths.empty)[target_cycle].ms;
    const auto delay = std::chrono::microseconds(
        static_cast<long>(std::uniform_real_distribution<double>(0, length * 1.2)(random) * 1000));
    const auto give_up = Clock::now() + std::chrono::minutes(3);
    bool exited = false, killed = false;
    int status = 0;
    std::optional<Clock::time_point> kill_at;
    bool emptying_shown = false;  // f.emptying is there
    while (!exited && Clock::now() < give_up) {
        const bool emptying = !output.markers.empty() && output.markers.back().kind == 'E';
        if (emptying != emptying_shown) {
            if (emptying)
                write_file(f.emptying, "");
            else
                ::unlink(f.emptying.c_str());
            emptying_shown = emptying;
        }
        if (!kill_at)
            for (const auto& m : output.markers)
                if (m.kind == target && m.cycle == target_cycle)
                    kill_at = m.at + delay;
        const bool idle = !output.markers.empty() && output.markers.back().kind == 'z';
        if ((kill_at && Clock::now() >= *kill_at) || idle) {
            ::kill(driver, SIGKILL);
            killed = true;
            break;
        }
        const int wait_ms = kill_at ? std::max<long>(0, std::chrono::duration_cast<milliseconds>(*kill_at - Clock::now()).count()) : 20;
        if (!output.pump(std::min(wait_ms, 20)))
            exited = ::waitpid(driver, &status, 0) == driver;
    }
    if (!exited && !killed)
        ::kill(driver, SIGKILL);
    if (!exited)
        ::waitpid(driver, &status, 0);
    while (output.pump(1000)) {
    }
    ::close(out[0]);
    ::unlink(f.emptying.c_str());

    Report report;
    if (killed) {
        const char last = output.markers.empty() ? 0 : output.markers.back().kind;
        report.kill_fell_in = last == 'P' ? "drop" : last == 'E' ? "emptying" : last == 'p' ? "listing" : "idle time";
    } else if (!exited) {
        report.problems.push_back("the driver did not reach its kill in time");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.problems.push_back("the driver failed: " + read_file(f.logs + "/driver.err").value_or(""));
    }
    for (const auto& m : output.markers)
        if (m.kind == 'p')
            report.trashed_by_driver += m.count;
    lengths.add(output.markers);

    // The peers finish what they are doing.
    write_file(f.stop, "");
    const auto peers_deadline = Clock::now() + std::chrono::minutes(1);
    for (const pid_t pid : peers) {
        while (::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > peers_deadline) {
                report.problems.push_back("a peer did not stop");
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    check(f, originals, report);
    for (const auto& place : existing(top_trashes()))
        if (std::find(top_trashes_before.begin(), top_trashes_before.end(), place) == top_trashes_before.end())
            report.problems.push_back("a trash was made at the top of a real volume: " + place);

    const bool passed = report.problems.empty();
    std::printf("trial %d: %d originals, kill aimed at the %s of cycle %d fell in %s, driver trashed %zu, emptied %zu, peers", trial, options.items,
                target == 'P' ? "drop" : "emptying", target_cycle, report.kill_fell_in.c_str(), report.trashed_by_driver, report.emptied);
    for (const auto& [peer, done] : report.peer_done)
        std::printf(" %s %zu", peer.c_str(), done);
    std::printf("; lost %zu, unlisted deleted %zu, incomplete %zu, info without item %zu", report.lost,
                report.unlisted_deleted, report.incomplete, report.lone_info);
    std::printf(", short restores %zu", report.short_restores);
    std::printf(": %s\n", passed ? "ok" : "FAILED");
    for (const auto& text : report.problems)
        std::printf("  %s\n", text.c_str());
    std::fflush(stdout);

    ++(passed ? totals.passed : totals.failed);
    totals.originals += static_cast<std::size_t>(options.items);
    totals.trashed_by_driver += report.trashed_by_driver;
    totals.emptied += report.emptied;
    totals.lost += report.lost;
    totals.unlisted_deleted += report.unlisted_deleted;
    totals.most_incomplete = std::max(totals.most_incomplete, report.incomplete);
    totals.most_lone_info = std::max(totals.most_lone_info, report.lone_info);
    totals.short_restores += report.short_restores;
    ++totals.kills[report.kill_fell_in];
    for (const auto& [peer, done] : report.peer_done)
        totals.peer_done[peer] += done;

    const std::string kept = release_folders(f, options.own_volumes, !passed || options.keep);
    if (!kept.empty())
        std::printf("  kept: %s\n", kept.c_str());
    return passed;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    bool shared_volume = false;  // no namespace: the trials on $TMPDIR's volume itself
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "trash_stress: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--driver")
            options.driver = value();
        else if (arg == "--trials")
            options.trials = std::stoi(value());
        else if (arg == "--minutes")
            options.minutes = std::stod(value());
        else if (arg == "--items")
            options.items = std::max(20, std::stoi(value()));
        else if (arg == "--seed")
            options.seed = static_cast<unsigned>(std::stoul(value()));
        else if (arg == "--keep")
            options.keep = true;
        else if (arg == "--shared-volume")
            shared_volume = true;
        else {
            std::fprintf(stderr, "usage: %s --driver PATH [--trials N | --minutes M] [--items N] [--seed N] [--keep] [--shared-volume]\n",
                         argv[0]);
            return 2;
        }
    }
    if (options.driver.empty()) {
        std::fprintf(stderr, "trash_stress: --driver is needed\n");
        return 2;
    }
    for (const char* peer : {"trash-put", "trash-restore", "gio"}) {
        if (!have_program(peer)) {
            std::printf("trash_stress: %s is not installed, so there is no peer to share the trash with: skipped\n", peer);
            return 77;
        }
    }
    options.own_volumes = !shared_volume && enter_private_mounts();
    if (!options.own_volumes)
        std::printf("trash_stress: no mount namespace of its own here; the trials share the volume of $TMPDIR\n");
    if (options.minutes > 0)
        std::printf("trash_stress: trials of %d originals for %g minutes, seed %u\n", options.items, options.minutes,
                    options.seed);
    else
        std::printf("trash_stress: %d trials of %d originals, seed %u\n", options.trials, options.items, options.seed);
    std::fflush(stdout);
    std::mt19937 random(options.seed);
    PhaseLengths lengths;
    Totals totals;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.minutes * 60));
    int trials = 0;
    for (; options.minutes > 0 ? Clock::now() < end : trials < options.trials; ++trials)
        run_trial(trials, options, random, lengths, totals);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("trash_stress: %d trials, %zu originals, %zu trashed by the driver, %zu deleted by its emptying as "
                "listed; peers",
                trials, totals.originals, totals.trashed_by_driver, totals.emptied);
    for (const auto& [peer, done] : totals.peer_done)
        std::printf(" %s %zu", peer.c_str(), done);
    std::printf("; kills");
    for (const auto& [where, count] : totals.kills)
        std::printf(" in %s %zu", where.c_str(), count);
    std::printf("\ntrash_stress: lost %zu, unlisted deleted %zu, short restores %zu, most incomplete items %zu, most "
                "info files without item %zu; %.1f s (drop %.0f ms, emptying %.0f ms on average), seed %u\n",
                totals.lost, totals.unlisted_deleted, totals.short_restores, totals.most_incomplete, totals.most_lone_info,
                seconds,
                lengths.mean(lengths.drop), lengths.mean(lengths.empty), options.seed);
    std::printf("stress: %d passed, %d failed\n", totals.passed, totals.failed);
    return totals.failed == 0 ? 0 : 1;
}
