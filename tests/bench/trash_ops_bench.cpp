// Trashing and emptying, each against a plain anchor doing the same work in
// the same run, the two taking turns. For trashing, the flush floor: a loop
// that writes the info files of each run of 64 items, flushes them with one
// syncfs, then renames the items, the least a writer must do that flushes
// every info file before its item moves and leaves at most 64 of them
// without their item after a kill; the same loop without flushes; and the
// other trashing programs when installed (trash-cli's trash-put, gio trash,
// send2trash). For emptying, `rm -rf` of a tree built alike just before (and
// trash-cli's trash-empty). Every tree is written back to disk before its
// timed part.
#include "tests/bench/bench_groups.h"

#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_put.h"
#include "tests/bench/bench_trees.h"
#include "tests/bench/ratio.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

constexpr std::size_t kRunLength = 64;  // info files per flush in the flush floor

double trash_ours(int files)
{
    testing_support::TempDir tmp;
    const auto paths = make_files(tmp / "drop", files);
    const auto env = environment_in(tmp);
    flush_file_system(tmp.path());
    const auto start = Clock::now();
    trash::TrashPutter putter(env);
    const auto results = putter.trash_all(paths);
    const double seconds = seconds_since(start);
    for (const auto& r : results)
        check(r.trashed(), "trash failed: " + r.message);
    return seconds;
}

// The least a trashing loop must do: per run of 64, an info file per item,
// one syncfs (none when not `flushed`), then the renames.
double trash_loop(int files, bool flushed)
{
    testing_support::TempDir tmp;
    const auto paths = make_files(tmp / "drop", files);
    make_dir(tmp / "data");
    flush_file_system(tmp.path());
    const std::string trash = tmp / "data/Trash";
    const auto start = Clock::now();
    make_dir(trash);
    make_dir(trash + "/files");
    make_dir(trash + "/info");
    const int info = ::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int files_fd = ::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t run = 0; run < paths.size(); run += kRunLength) {
        const std::size_t end = std::min(paths.size(), run + kRunLength);
        for (std::size_t i = run; i < end; ++i) {
            const std::string& path = paths[i];
            const std::string name = path.substr(path.find_last_of('/') + 1);
            const std::string text = "[Trash Info]\nPath=" + path + "\nDeletionDate=2024-01-01T00:00:00\n";
            const int fd = ::openat(info, (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            check(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "info");
            ::close(fd);
        }
        check(!flushed || ::syncfs(info) == 0, "syncfs");
        for (std::size_t i = run; i < end; ++i) {
            const std::string name = paths[i].substr(paths[i].find_last_of('/') + 1);
            check(::renameat(AT_FDCWD, paths[i].c_str(), files_fd, name.c_str()) == 0, "rename");
        }
    }
    ::close(info);
    ::close(files_fd);
    return seconds_since(start);
}

// Another program trashing the files in one run: `command` followed by their
// paths, with the home and the data folder in the temporary folder.
double trash_by_program(const std::vector<std::string>& command, int files)
{
    testing_support::TempDir tmp;
    const auto paths = make_files(tmp / "drop", files);
    make_dir(tmp / "data");
    flush_file_system(tmp.path());
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), paths.begin(), paths.end());
    const auto start = Clock::now();
    check(run(argv, {"XDG_DATA_HOME=" + tmp / "data", "HOME=" + tmp.path()}) == 0, command.front());
    const double seconds = seconds_since(start);
    check(::access(paths.back().c_str(), F_OK) != 0, command.front() + " left a file");
    return seconds;
}

// Each side empties a trash of `items` items built (and written back) just
// before its own timed part.
double empty_ours(int items)
{
    testing_support::TempDir tmp;
    make_trash(tmp / "Trash", items, true);
    flush_file_system(tmp.path());
    const auto start = Clock::now();
    const auto failures = trash::empty_trash(trash::list_trash_contents({tmp / "Trash"}));
    const double seconds = seconds_since(start);
    check(failures.empty(), "emptying failed");
    return seconds;
}

double empty_rm_rf(int items)
{
    testing_support::TempDir tmp;
    make_trash(tmp / "Trash", items, true);
    flush_file_system(tmp.path());
    const auto start = Clock::now();
    check(run({"rm", "-rf", tmp / "Trash"}) == 0, "rm -rf");
    return seconds_since(start);
}

double empty_trash_cli(int items)
{
    testing_support::TempDir tmp;
    make_dir(tmp / "data");
    make_trash(tmp / "data/Trash", items, true);
    flush_file_system(tmp.path());
    const auto start = Clock::now();
    check(run({"trash-empty"}, {"XDG_DATA_HOME=" + tmp / "data", "HOME=" + tmp.path()}, "y\n") == 0, "trash-empty");
    return seconds_since(start);
}

}  // namespace

void run_trash_bench(bool quick)
{
    std::printf("# trashing: our drop against the flush floor (runs of 64, one syncfs each), the same loop "
                "without flushes, and the other trashing programs\n");
    for (const int files : {1'000, 10'000}) {
        const std::string size = "." + std::to_string(files);
        print_ratio("trash_drop_vs_loop" + size,
                    interleave(
                        quick ? 3 : 7, [=] { return trash_ours(files); }, [=] { return trash_loop(files, true); }));
        print_ratio("trash_drop_vs_unflushed_loop" + size,
                    interleave(
                        3, [=] { return trash_ours(files); }, [=] { return trash_loop(files, false); }));
    }
    constexpr int kCliDrop = 1'000;
    const std::vector<std::vector<std::string>> programs{
        {"trash-put"}, {"gio", "trash"}, {"send2trash"}};
    for (const auto& command : programs) {
        if (!installed(command.front())) {
            std::printf("# %s is not installed: no comparison with it\n", command.front().c_str());
            continue;
        }
        std::string name = command.front();
        std::replace(name.begin(), name.end(), '-', '_');
        print_ratio("trash_drop_vs_" + name + "." + std::to_string(kCliDrop),
                    interleave(
                        3, [] { return trash_ours(kCliDrop); },
                        [&] { return trash_by_program(command, kCliDrop); }));
    }
}

void run_empty_bench(bool quick)
{
    std::printf("# emptying: ours against rm -rf and trash-empty of a tree built "
                "alike\n");
    const int items = quick ? 20'000 : 100'000;
    print_ratio("empty_vs_rm_rf." + std::to_string(items),
                interleave(
                    3, [=] { return empty_ours(items); }, [=] { return empty_rm_rf(items); }));
    if (installed("trash-empty")) {
        print_ratio("empty_vs_trash_empty." + std::to_string(items),
                    interleave(
                        1, [=] { return empty_ours(items); }, [=] { return empty_trash_cli(items); }));
    } else {
        std::printf("# trash-empty is not installed: no comparison with it\n");
    }
}

}  // namespace bench
