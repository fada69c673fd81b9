#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// Feeds the FIFO at `path` from another thread once two seconds have passed,
// so that a reader that waits for a writer comes back (with a Left value the
// test can see) instead of hanging the test. Anything but a FIFO at `path` is
// left alone.
class FifoFeeder final {
public:
    explicit FifoFeeder(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Feed(); }) {}
    ~FifoFeeder()
    {
        stop_ = true;
        thread_.join();
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;
    bool fed() const { return fed_; }

private:
    void Feed()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < deadline)
                continue;
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;  // nobody is reading, or no FIFO
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
                ::close(fd);
                return;
            }
            fed_ = true;
            [[maybe_unused]] const ssize_t n = ::write(fd, "[Config]\nLeft=7\n", 16);
            ::close(fd);
        }
    }

    std::string fifo_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fed_{false};
    std::thread thread_;
};

}  // namespace testing_support
