#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <functional>

// The framework's window timer: ticks on the owner's thread every `Interval`
// milliseconds while enabled. The interval is a full unsigned 32-bit number;
// 0 means no ticks at all, and intervals longer than a QTimer takes in one go
// are waited out in pieces.
class TTimer final : public QObject {
public:
    explicit TTimer(QObject* owner = nullptr);

    bool Enabled() const { return enabled_; }
    // Both raise EOutOfResources ("Not enough timers available") when the
    // system cannot start the timer; the new value is kept all the same.
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t milliseconds);

    std::function<void()> OnTimer;

    // Test seam: while one of these lives, starting a timer fails as when the
    // system has no timer left to give.
    class ExhaustedForTesting final {
    public:
        ExhaustedForTesting();
        ~ExhaustedForTesting();
        ExhaustedForTesting(const ExhaustedForTesting&) = delete;
        ExhaustedForTesting& operator=(const ExhaustedForTesting&) = delete;
    };

    // True while a countdown runs (enabled, interval not 0).
    bool IsCounting() const { return timer_.isActive(); }

    // The longest wait handed to QTimer in one go (INT_MAX ms, what it
    // takes); longer intervals are waited out in pieces. Tests shorten it.
    void SetLongestPiece(std::uint32_t milliseconds) { longestPiece_ = milliseconds; }

private:
    void Restart();
    void OnPieceElapsed();

    QTimer timer_;
    QDeadlineTimer deadline_;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    std::uint32_t longestPiece_ = INT_MAX;
};
