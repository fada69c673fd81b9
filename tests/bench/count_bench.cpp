// Counting, against one plain directory pass over the same info/ folder (what
// `ls -f | wc -l` does), on trees of real info files with their files/ entries;
// also the refresh after one item trashed by each program that shares the
// trash (the real programs where installed), each in its own way of writing
// the info file.
#include "tests/bench/bench_groups.h"

#include "trash/trash_counter.h"
#include "trash/linux/trash_counter_hooks.h"
#include "trash/linux/name_set.h"
#include "trash/linux/trash_put.h"
#include "tests/bench/bench_trees.h"
#include "tests/bench/ratio.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

double plain_pass(const std::string& dir_path)
{
    const auto start = Clock::now();
    DIR* dir = ::opendir(dir_path.c_str());
    std::size_t entries = 0;
    while (::readdir(dir))
        ++entries;
    ::closedir(dir);
    const double seconds = seconds_since(start);
    check(entries > 0, "plain pass");
    return seconds;
}

// Lets a folder's last change age past the span in which its time stamps
// could hide a further change, so that a counter that trusts them may.
void wait_until_settled(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    for (;;) {
        std::timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec > st.st_ctim.tv_sec + 2)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void toggle(const std::string& path, bool& present)
{
    if (present) {
        check(::unlink(path.c_str()) == 0, "unlink");
    } else {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string text = "[Trash "
                                 "Info]\nPath=/home/user/extra.txt\nDeletionDate=2024-01-02T12:00:00\n";
        check(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "extra");
        ::close(fd);
    }
    present = !present;
}

// Counts and checks the total; a mismatch names what each trash holds now
// (another program may have made a trash on one of the system's volumes).
void check_total(trash::TrashCounter& counter, std::uint64_t expected, const std::string& what)
{
    const std::uint64_t got = counter.count_items();
    if (got == expected)
        return;
    std::string dirs;
    for (const auto& dir : counter.counted_dirs())
        dirs += " " + dir + "=" + std::to_string(trash::count_trashinfo_entries(dir));
    check(false, what + ": " + std::to_string(got) + ", expected " + std::to_string(expected) + ";" + dirs);
}

// One way another program (or the gadget's own drop) puts a file into the
// home trash; false when it is not installed here.
struct Peer {
    const char* name;
    std::vector<std::string> probe;  // exits 0 when the program is there
    // Trashes `file`; `count_change` is what it adds to the count.
    std::function<void(const std::string& file, const trash::TrashEnvironment& env)> trash;
    int count_change = 1;
};

std::vector<std::string> peer_environment(const trash::TrashEnvironment& env)
{
    return {"HOME=" + env.home,
            "XDG_DATA_HOME=" + env.xdg_data_home,
            "XDG_CONFIG_HOME=" + env.home + "/config",
            "XDG_CACHE_HOME=" + env.home + "/cache",
            "XDG_RUNTIME_DIR=" + env.home + "/runtime",
            "QT_QPA_PLATFORM=offscreen",
            // GIO and libdbus must not start a bus of their own that outlives the run.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
}

void run_peer(const std::vector<std::string>& argv, const trash::TrashEnvironment& env)
{
    check(run(argv, peer_environment(env)) == 0, argv[0] + " failed");
}

const std::vector<Peer>& peers()
{
    static const std::vector<Peer> all{
        // trash-cli: info file created with O_EXCL and written, then the file moved.
        {"trash_put", {"trash-put", "--version"},
         [](const std::string& file, const trash::TrashEnvironment& env) { run_peer({"trash-put", file}, env); }},
        // GLib: info name reserved, written under a temporary name, renamed onto it.
        {"gio_trash", {"gio", "help", "trash"},
         [](const std::string& file, const trash::TrashEnvironment& env) { run_peer({"gio", "trash", file}, env); }},
        // send2trash through GIO (Debian's python3-send2trash with python3-gi).
        {"send2trash", {"/usr/bin/python3", "-c", "import send2trash.plat_gio"},
         [](const std::string& file, const trash::TrashEnvironment& env) {
             run_peer({"/usr/bin/python3", "-m", "send2trash", file}, env);
         }},
        // KDE's trash worker, on a session bus of its own for the one call.
        {"kioclient", {"sh", "-c", "command -v kioclient5 && command -v dbus-run-session"},
         [](const std::string& file, const trash::TrashEnvironment& env) {
             run_peer({"dbus-run-session", "--", "kioclient5", "move", file, "trash:/"}, env);
         }},
        {"gadget_drop", {"true"},
         [](const std::string& file, const trash::TrashEnvironment& env) {
             trash::TrashPutter putter(env);
             check(putter.trash_all({file}).front().trashed(), "the gadget's drop failed");
         }},
        // Not a program's way: an info file renamed in from outside onto a new
        // name, and onto a name already taken (a replacement).
        {"rename_in", {"true"},
         [](const std::string& file, const trash::TrashEnvironment& env) {
             check(::rename(file.c_str(), (env.xdg_data_home + "/Trash/info/" + file.substr(file.rfind('/') + 1)
                                           + ".trashinfo")
                                              .c_str())
                       == 0,
                   "rename in");
         }},
        {"rename_onto_taken", {"true"},
         [](const std::string& file, const trash::TrashEnvironment& env) {
             check(::rename(file.c_str(), (env.xdg_data_home + "/Trash/info/trashed item 0.txt.trashinfo").c_str())
                       == 0,
                   "rename onto a taken name");
         },
         0},
    };
    return all;
}

// The refresh after one item trashed by each peer, against a plain pass,
// the peer's run itself untimed.
void peer_rows(trash::TrashCounter& counter, const trash::TrashEnvironment& env, std::uint64_t& total, int pairs,
               const std::string& size)
{
    const std::string info = env.xdg_data_home + "/Trash/info";
    const std::string drop = env.home + "/drop";
    make_dir(drop);
    for (const char* dir : {"/config", "/cache", "/runtime"})
        ::mkdir((env.home + dir).c_str(), 0700);
    int next = 0;
    for (const Peer& peer : peers()) {
        if (run(peer.probe) != 0) {
            std::printf("# %s is not installed: no row for it\n", peer.name);
            continue;
        }
        const auto ours = [&] {
            const std::string file = drop + "/" + peer.name + " " + std::to_string(next++);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            check(fd >= 0, "file to trash");
            ::close(fd);
            peer.trash(file, env);
            total += peer.count_change;
            const auto start = Clock::now();
            check_total(counter, total, std::string("count after ") + peer.name);
            return seconds_since(start);
        };
        print_ratio(std::string("refresh_after_") + peer.name + "_vs_pass." + size,
                    interleave(pairs, ours, [&] { return plain_pass(info); }, 1));
    }
}

void count_at(int items, int pairs)
{
    const std::string size = std::to_string(items);
    testing_support::TempDir home;
    const trash::TrashEnvironment env = environment_in(home);
    const std::string trash = env.xdg_data_home + "/Trash";
    const std::string info = trash + "/info";
    make_trash(trash, items);
    flush_file_system(home.path());

    const auto full_count = [&] {
        const auto start = Clock::now();
        const auto counted = trash::count_trashinfo_entries(trash);
        const double seconds = seconds_since(start);
        check(counted == static_cast<std::uint64_t>(items), "count");
        return seconds;
    };
    print_ratio("count_full_vs_pass." + size, interleave(
                                                  pairs, full_count, [&] { return plain_pass(info); }, 1));
    // The pass that a followed folder makes, which keeps the names it counts
    // (with no hint of their number, as the first one).
    const auto full_count_with_names = [&] {
        trash::NameSet names;
        names.clear();
        const auto start = Clock::now();
        const auto counted = trash::count_trashinfo_entries(trash, &names);
        const double seconds = seconds_since(start);
        check(counted == static_cast<std::uint64_t>(items) && names.size() == counted, "count with names");
        return seconds;
    };
    print_ratio("count_with_names_vs_pass." + size,
                interleave(pairs, full_count_with_names, [&] { return plain_pass(info); }, 1));
    {
        // What the names take once counted; while the pass runs, their
        // hashes wait in a list of 8 bytes each (its capacity a power of two)
        // until the table is built.
        trash::NameSet names;
        names.clear();
        trash::count_trashinfo_entries(trash, &names);
        std::size_t list_capacity = 1;
        while (list_capacity < names.size())
            list_capacity *= 2;
        std::printf("memory count_with_names.%s %.1f MB after the pass, %.1f MB at most during it\n", size.c_str(),
                    names.memory_bytes() / 1e6, (names.memory_bytes() + list_capacity * 8) / 1e6);
    }

    trash::TrashCounter counter(env);
    std::uint64_t total = counter.count_items();  // with the system's own volume trashes
    check(total >= static_cast<std::uint64_t>(items), "total");
    wait_until_settled(info);
    counter.count_items();
    counter.count_items();
    std::vector<double> unchanged;
    constexpr int kCalls = 1000;
    for (int sample = 0; sample < 11; ++sample) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            check(counter.count_items() == total, "unchanged count");
        unchanged.push_back(seconds_since(start) / kCalls);
    }
    print_time("refresh_unchanged." + size, unchanged, "us");

    const std::string extra = info + "/extra.trashinfo";
    bool present = false;
    std::vector<double> after, next;
    const auto changed = interleave(
        pairs,
        [&] {
            toggle(extra, present);
            const std::uint64_t expected = total + (present ? 1 : 0);
            auto start = Clock::now();
            check_total(counter, expected, "count after a change");
            after.push_back(seconds_since(start));
            start = Clock::now();
            check_total(counter, expected, "next count");
            next.push_back(seconds_since(start));
            return after.back();
        },
        [&] { return plain_pass(info); }, 1);
    after.erase(after.begin(), after.end() - std::min<std::ptrdiff_t>(after.size(), pairs));
    next.erase(next.begin(), next.end() - std::min<std::ptrdiff_t>(next.size(), pairs));
    if (present)
        ::unlink(extra.c_str());
    print_ratio("refresh_after_change_vs_pass." + size, changed);
    print_time("refresh_after_change." + size, after, "ms");
    print_time("refresh_next_after_change." + size, next, "us");

    peer_rows(counter, env, total, pairs, size);
}

}  // namespace

void run_count_bench(bool quick)
{
    std::printf("# counting: our count and refresh against one plain pass over info/\n");
    count_at(1'000, 21);
    count_at(100'000, 15);
    if (!quick)
        count_at(1'000'000, 7);
}

}  // namespace bench
