#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// Calls `onReady` on the window's thread, between two events, each time a
// handle of the platform layer is ready: a descriptor that can be read on
// Linux, an event that was set on Windows. The returned watcher is a child of
// `parent` and ends the watch when it goes; nothing is watched (and null
// returned) for the handle -1.
QObject* WatchHandle(std::intptr_t handle, QObject* parent, std::function<void()> onReady);
