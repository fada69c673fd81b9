// Counting, against one plain directory pass over the same info/ folder (what
// `ls -f | wc -l` does), on trees of real info files with their files/ entries.
#include "tests/bench/bench_groups.h"

#include "shell/bin_counter.h"
#include "shell/linux/bin_counter_hooks.h"
#include "tests/bench/bench_trees.h"
#include "tests/bench/ratio.h"

#include <cstdio>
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
void check_total(shell::BinCounter& counter, std::uint64_t expected, const std::string& what)
{
    const std::uint64_t got = counter.count_items();
    if (got == expected)
        return;
    std::string dirs;
    for (const auto& dir : counter.counted_dirs())
        dirs += " " + dir + "=" + std::to_string(shell::count_trashinfo_entries(dir));
    check(false, what + ": " + std::to_string(got) + ", expected " + std::to_string(expected) + ";" + dirs);
}

void count_at(int items, int pairs)
{
    const std::string size = std::to_string(items);
    testing_support::TempDir home;
    const shell::TrashEnvironment env = environment_in(home);
    const std::string trash = env.xdg_data_home + "/Trash";
    const std::string info = trash + "/info";
    make_trash(trash, items);
    flush_file_system(home.path());

    const auto full_count = [&] {
        const auto start = Clock::now();
        const auto counted = shell::count_trashinfo_entries(trash);
        const double seconds = seconds_since(start);
        check(counted == static_cast<std::uint64_t>(items), "count");
        return seconds;
    };
    print_ratio("count_full_vs_pass." + size, interleave(
                                                  pairs, full_count, [&] { return plain_pass(info); }, 1));

    shell::BinCounter counter(env);
    const std::uint64_t total = counter.count_items();  // with the system's own volume trashes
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
