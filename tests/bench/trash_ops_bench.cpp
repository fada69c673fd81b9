// Trashing and emptying benchmarks, each against a plain baseline measured in
// the same run: a minimal rename-plus-info-file loop for trashing, `rm -rf`
// of the same tree (and trash-cli's trash-empty when installed) for emptying,
// each iteration of those on a pair of trees built alike just before.
#include "shell/trash_empty.h"
#include "shell/trash_put.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDropSize = 10'000;
constexpr int kTrashItems = 100'000;  // half files, half small folders

using Clock = std::chrono::steady_clock;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void make_dir(const std::string& path) { check(::mkdir(path.c_str(), 0700) == 0, "mkdir"); }

void write_small(int dir_fd, const std::string& name, std::string_view text)
{
    const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "create");
    check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write");
    ::close(fd);
}

// `count` small files in a new folder `dir`; their paths.
std::vector<std::string> make_drop(const std::string& dir, int count)
{
    make_dir(dir);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "dropped file " + std::to_string(i) + ".txt";
        write_small(fd, name, "some text\n");
        paths.push_back(dir + "/" + name);
    }
    ::close(fd);
    return paths;
}

// A trash of `items` items: even ones files, odd ones folders with two small
// files, each with its .trashinfo.
void make_full_trash(const std::string& trash, int items)
{
    make_dir(trash);
    make_dir(trash + "/files");
    make_dir(trash + "/info");
    const int files = ::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int info = ::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < items; ++i) {
        const std::string name = "item" + std::to_string(i);
        if (i % 2 == 0) {
            write_small(files, name, "trashed\n");
        } else {
            check(::mkdirat(files, name.c_str(), 0700) == 0, "mkdirat");
            const int sub = ::openat(files, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            write_small(sub, "a.txt", "a\n");
            write_small(sub, "b.txt", "b\n");
            ::close(sub);
        }
        write_small(info, name + ".trashinfo",
                    "[Trash Info]\nPath=/home/user/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
    }
    ::close(files);
    ::close(info);
}

int run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, const char* input = nullptr)
{
    int in[2];
    check(::pipe(in) == 0, "pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        for (const auto& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (input)
        (void)!::write(in[1], input, std::strlen(input));
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

shell::TrashEnvironment environment_in(const testing_support::TempDir& tmp)
{
    shell::TrashEnvironment env;
    env.home = tmp.path();
    env.xdg_data_home = tmp / "data";
    env.uid = ::geteuid();
    ::mkdir(env.xdg_data_home.c_str(), 0700);
    return env;
}

void BM_TrashDrop(benchmark::State& state)
{
    for (auto _ : state) {
        testing_support::TempDir tmp;
        const auto paths = make_drop(tmp / "drop", kDropSize);
        const auto env = environment_in(tmp);
        const auto start = Clock::now();
        shell::TrashPutter putter(env);
        const auto results = putter.trash_all(paths);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (const auto& r : results)
            check(r.trashed(), "trash failed");
    }
    state.SetItemsProcessed(state.iterations() * kDropSize);
}

// The least a trashing loop must do: an info file per item, then a rename.
void minimal_trash_loop(benchmark::State& state, bool flush_each)
{
    for (auto _ : state) {
        testing_support::TempDir tmp;
        const auto paths = make_drop(tmp / "drop", kDropSize);
        const std::string trash = tmp / "Trash";
        const auto start = Clock::now();
        make_dir(trash);
        make_dir(trash + "/files");
        make_dir(trash + "/info");
        const int info = ::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int files = ::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const auto& path : paths) {
            const std::string name = path.substr(path.find_last_of('/') + 1);
            const std::string text = "[Trash Info]\nPath=" + path + "\nDeletionDate=2024-01-01T00:00:00\n";
            const int fd = ::openat(info, (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            check(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "info");
            if (flush_each)
                ::fsync(fd);
            ::close(fd);
            check(::renameat(AT_FDCWD, path.c_str(), files, name.c_str()) == 0, "rename");
        }
        ::close(info);
        ::close(files);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kDropSize);
}

void BM_MinimalTrashLoop(benchmark::State& state) { minimal_trash_loop(state, false); }
void BM_MinimalTrashLoopFsyncEach(benchmark::State& state) { minimal_trash_loop(state, true); }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Writes back everything on the file system of `path`, so that every tree
// measured has its blocks allocated and on disk and the page cache in the same
// state: fresh files still waiting for delayed allocation are cheaper to
// delete, and writeback of one tree must not run while another is measured.
void settle(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(fd >= 0 && ::syncfs(fd) == 0, "syncfs");
    ::close(fd);
}

double time_emptying(const std::string& trash)
{
    settle(trash);
    const auto start = Clock::now();
    const auto failures = shell::empty_trash(shell::list_trash_contents({trash}));
    const double seconds = seconds_since(start);
    check(failures.empty(), "emptying failed");
    return seconds;
}

double time_rm_rf(const std::string& tree)
{
    settle(tree);
    const auto start = Clock::now();
    check(run({"rm", "-rf", tree}) == 0, "rm -rf");
    return seconds_since(start);
}

double time_trash_empty(const testing_support::TempDir& home)
{
    settle(home.path());
    const auto start = Clock::now();
    check(run({"trash-empty"}, {"XDG_DATA_HOME=" + home / "data", "HOME=" + home.path()}, "y\n") == 0,
          "trash-empty");
    return seconds_since(start);
}

// Emptying, timed in each iteration against `baseline` deleting a second tree
// built the same way right before it; the two take turns going first. The
// iteration time is the emptying's, "baseline_ms" the baseline's and
// "x_baseline" the ratio of their sums.
template <typename Baseline>
void empty_against(benchmark::State& state, Baseline baseline)
{
    double ours = 0;
    double theirs = 0;
    bool ours_first = true;
    for (auto _ : state) {
        testing_support::TempDir mine;
        testing_support::TempDir other;
        make_full_trash(mine / "Trash", kTrashItems);
        make_dir(other / "data");
        make_full_trash(other / "data/Trash", kTrashItems);
        double mine_s = 0;
        if (ours_first) {
            mine_s = time_emptying(mine / "Trash");
            theirs += baseline(other);
        } else {
            theirs += baseline(other);
            mine_s = time_emptying(mine / "Trash");
        }
        ours += mine_s;
        ours_first = !ours_first;
        state.SetIterationTime(mine_s);
    }
    state.SetItemsProcessed(state.iterations() * kTrashItems);
    state.counters["baseline_ms"] = benchmark::Counter(theirs * 1000, benchmark::Counter::kAvgIterations);
    state.counters["x_baseline"] = theirs > 0 ? ours / theirs : 0;
}

void BM_EmptyTrashVsRmRf(benchmark::State& state)
{
    empty_against(state, [](const testing_support::TempDir& other) { return time_rm_rf(other / "data/Trash"); });
}

void BM_EmptyTrashVsTrashCli(benchmark::State& state)
{
    if (run({"sh", "-c", "command -v trash-empty"}) != 0) {
        state.SkipWithError("trash-empty is not installed");
        for (auto _ : state) {
        }
        return;
    }
    empty_against(state, time_trash_empty);
}

}  // namespace

BENCHMARK(BM_TrashDrop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalTrashLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalTrashLoopFsyncEach)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Several runs each: deleting 100,000 items is at the mercy of the disk.
BENCHMARK(BM_EmptyTrashVsRmRf)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTrashVsTrashCli)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
