/*
 * Calls the callback when the watched handle wakes and take() confirms a request; the signals
 * object must outlive this one.
 */
#include "framework/CloseRequests.h"

#include "framework/HandleWatch.h"
#include "desktop/close_signals.h"

TCloseRequests::TCloseRequests(desktop::CloseSignals& closeSignals, std::function<void()> onRequest)
    : signals_(closeSignals), onRequest_(std::move(onRequest))
{
    WatchHandle(signals_.handle(), this, [this] {
        if (signals_.take() && onRequest_)
            onRequest_();
    });
}
