#include "framework/CloseRequests.h"

#include "shell/close_signals.h"

#include <QSocketNotifier>

TCloseRequests::TCloseRequests(shell::CloseSignals& closeSignals, std::function<void()> onRequest)
    : signals_(closeSignals), onRequest_(std::move(onRequest))
{
    const std::intptr_t handle = signals_.handle();
    if (handle < 0)
        return;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (signals_.take() && onRequest_)
            onRequest_();
    });
}
