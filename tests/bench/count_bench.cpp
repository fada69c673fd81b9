// Counting benchmarks, against one plain directory pass over the same 100,000
// item info/ folder (what `ls -f | wc -l` does), measured in the same run.
// The counter's figures carry their ratio to that pass as "x_pass".
#include "shell/bin_counter.h"
#include "shell/linux/bin_counter_hooks.h"
#include "shell/environment.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kItems = 100'000;
using Clock = std::chrono::steady_clock;

// A home trash with kItems info files, made once for the whole run.
class BigTrash final {
public:
    static BigTrash& get()
    {
        static BigTrash trash;
        return trash;
    }

    const std::string& trash_dir() const { return trash_dir_; }
    std::string info_dir() const { return trash_dir_ + "/info"; }
    shell::TrashEnvironment env() const
    {
        shell::TrashEnvironment env;
        env.home = temp_.path();
        env.xdg_data_home = temp_ / "data";
        env.uid = ::getuid();
        return env;  // the system's own mount table and sysfs
    }

    double pass_seconds = 0;  // one plain pass, set by the baseline

private:
    BigTrash() : trash_dir_(temp_ / "data/Trash")
    {
        for (const std::string& dir : {temp_ / "data", trash_dir_, trash_dir_ + "/info", trash_dir_ + "/files"})
            if (::mkdir(dir.c_str(), 0700) != 0)
                throw std::runtime_error("mkdir failed: " + dir);
        for (int i = 0; i < kItems; ++i) {
            const std::string name = trash_dir_ + "/info/item-" + std::to_string(i) + ".trashinfo";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                throw std::runtime_error("cannot create " + name);
            ::close(fd);
        }
    }

    testing_support::TempDir temp_;
    std::string trash_dir_;
};

std::size_t plain_pass(const std::string& dir_path)
{
    DIR* dir = ::opendir(dir_path.c_str());
    std::size_t entries = 0;
    while (::readdir(dir))
        ++entries;
    ::closedir(dir);
    return entries;
}

void report_ratio(benchmark::State& state, double seconds_per_count)
{
    const double pass = BigTrash::get().pass_seconds;
    if (pass > 0)
        state.counters["x_pass"] = seconds_per_count / pass;
}

// Lets the folder's last change age past the counter's racy window, so the
// next counts may come from its cache.
void wait_until_settled(const std::string& path)
{
    struct stat st{};
    ::stat(path.c_str(), &st);
    for (;;) {
        std::timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec > st.st_ctim.tv_sec + 2)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void BM_PlainDirectoryPass(benchmark::State& state)
{
    BigTrash& trash = BigTrash::get();
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_pass(trash.info_dir()));
    trash.pass_seconds = std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
}
BENCHMARK(BM_PlainDirectoryPass)->Unit(benchmark::kMillisecond);

void BM_CountTrashinfoEntries(benchmark::State& state)
{
    BigTrash& trash = BigTrash::get();
    const auto start = Clock::now();
    for (auto _ : state)
        if (shell::count_trashinfo_entries(trash.trash_dir()) != kItems)
            state.SkipWithError("wrong count");
    report_ratio(state, std::chrono::duration<double>(Clock::now() - start).count() / state.iterations());
}
BENCHMARK(BM_CountTrashinfoEntries)->Unit(benchmark::kMillisecond);

void BM_BinCounterUnchanged(benchmark::State& state)
{
    BigTrash& trash = BigTrash::get();
    wait_until_settled(trash.info_dir());
    shell::BinCounter counter(trash.env());
    counter.count_items();
    counter.count_items();
    const auto start = Clock::now();
    for (auto _ : state)
        if (counter.count_items() < kItems)
            state.SkipWithError("wrong count");
    report_ratio(state, std::chrono::duration<double>(Clock::now() - start).count() / state.iterations());
    state.counters["passes"] = static_cast<double>(counter.last_directory_passes());
}
BENCHMARK(BM_BinCounterUnchanged)->Unit(benchmark::kMicrosecond);

void BM_BinCounterAfterOneChange(benchmark::State& state)
{
    BigTrash& trash = BigTrash::get();
    const std::string extra = trash.info_dir() + "/extra.trashinfo";
    shell::BinCounter counter(trash.env());
    counter.count_items();
    double counting = 0;
    bool present = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (present)
            ::unlink(extra.c_str());
        else
            ::close(::open(extra.c_str(), O_WRONLY | O_CREAT, 0600));
        present = !present;
        state.ResumeTiming();
        const auto start = Clock::now();
        if (counter.count_items() != kItems + (present ? 1 : 0))
            state.SkipWithError("wrong count");
        counting += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (present)
        ::unlink(extra.c_str());
    report_ratio(state, counting / state.iterations());
}
BENCHMARK(BM_BinCounterAfterOneChange)->Unit(benchmark::kMillisecond);

}  // namespace
