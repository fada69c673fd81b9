#pragma once

#include <QObject>
#include <functional>

namespace desktop {
class InstanceLock;
}

// Hands the requests of later starts of the program (the user started it
// again from the application menu) to the event loop: each one calls
// `onRequest` on the window thread, between two events.
class TShowRequests final : public QObject {
public:
    TShowRequests(desktop::InstanceLock& lock, std::function<void()> onRequest);

private:
    desktop::InstanceLock& lock_;
    std::function<void()> onRequest_;
};
