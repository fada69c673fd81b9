/*
 * Watches the lock's request handle and, when it signals, takes the pending requests before
 * calling the callback, if set.
 */
#include "framework/ShowRequests.h"

#include "framework/HandleWatch.h"
#include "desktop/instance_lock.h"

TShowRequests::TShowRequests(desktop::InstanceLock& lock, std::function<void()> onRequest)
    : lock_(lock), onRequest_(std::move(onRequest))
{
    WatchHandle(lock_.show_requests(), this, [this] {
        if (lock_.take_show_requests() && onRequest_)
            onRequest_();
    });
}
