#include "framework/HandleWatch.h"

#include <QWinEventNotifier>

#include <windows.h>

QObject* WatchHandle(std::intptr_t handle, QObject* parent, std::function<void()> onReady)
{
    if (handle == -1)
        return nullptr;
    // The handle is an event that the callback's owner resets (a manual
    // reset event stays set until then, and is reported again while it is).
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(handle), parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, notifier, [onReady = std::move(onReady)] { onReady(); });
    return notifier;
}
