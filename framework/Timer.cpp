#include "framework/Timer.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <climits>

namespace {
int timers_exhausted = 0;  // how many ExhaustedForTesting live
}

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TTimer::OnPieceElapsed);
}

TTimer::ExhaustedForTesting::ExhaustedForTesting() { ++timers_exhausted; }
TTimer::ExhaustedForTesting::~ExhaustedForTesting() { --timers_exhausted; }

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(std::uint32_t milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Restart();
}

void TTimer::Restart()
{
    timer_.stop();
    if (!enabled_ || interval_ == 0 || !OnTimer)
        return;
    if (timers_exhausted)
        throw EOutOfResources("Not enough timers available");
    deadline_ = QDeadlineTimer(static_cast<qint64>(interval_), Qt::PreciseTimer);
    timer_.start(static_cast<int>(std::min(interval_, longestPiece_)));
    if (!timer_.isActive())
        throw EOutOfResources("Not enough timers available");
}

void TTimer::OnPieceElapsed()
{
    const qint64 left = deadline_.remainingTime();
    if (left > 0) {
        // A long interval: wait for the rest.
        timer_.start(static_cast<int>(std::min<qint64>(left, longestPiece_)));
        return;
    }
    // The next countdown starts before the handler runs, as a repeating
    // timer would, so a slow handler does not stretch the interval.
    deadline_ = QDeadlineTimer(static_cast<qint64>(interval_), Qt::PreciseTimer);
    timer_.start(static_cast<int>(std::min(interval_, longestPiece_)));
    if (OnTimer)
        OnTimer();
}
