/*
 * Runs the callback when WatchHandle reports the lock's handle and take_show_requests() confirms a
 * request; the lock must outlive this object.
 */
#include "framework/ShowRequests.h"

#include "framework/HandleWatch.h"
#include "shell/instance_lock.h"

TShowRequests::TShowRequests(shell::InstanceLock& lock, std::function<void()> onRequest)
    : lock_(lock), onRequest_(std::move(onRequest))
{
    WatchHandle(lock_.show_requests(), this, [this] {
        if (lock_.take_show_requests() && onRequest_)
            onRequest_();
    });
}
