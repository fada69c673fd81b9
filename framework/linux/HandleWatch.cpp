/*
 * Wraps a handle in a Qt read notifier, owned by the given parent, that calls onReady at each
 * activation; a negative handle gives null.
 */
#include "framework/HandleWatch.h"

#include <QSocketNotifier>

QObject* WatchHandle(std::intptr_t handle, QObject* parent, std::function<void()> onReady)
{
    if (handle < 0)
        return nullptr;
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onReady = std::move(onReady)] { onReady(); });
    return notifier;
}
