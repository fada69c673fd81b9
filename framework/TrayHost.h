#pragma once

#include <QObject>

#include <functional>
#include <memory>

// The notification area that shows the tray icon, which may start after the
// program (at login the program's autostart can come before the panel's)
// and may start again. The toolkit picks the kind of icon (a
// StatusNotifierItem or an XEmbed one) once, when the first icon is made, so
// the icon waits for a host; a host of either kind that comes later shows it
// without a restart. The platform's part is in framework/<platform>/TrayHost.cpp.

// What came: a StatusNotifierItem host (a StatusNotifierWatcher with a host
// registered), or a new owner of the legacy (XEmbed) tray.
enum class TrayHostKind { StatusNotifierHost, LegacyTray };

// True when a notification area of either kind runs now (on a platform with
// no such choice, or without a window system to ask, always).
bool TrayHostRuns();

// Calls `onHostCame` with its kind for each host that comes: a legacy tray
// as it announces itself, a StatusNotifierItem host as it registers with the
// watcher (or a watcher comes that has one). It follows their events and
// asks nothing while none comes.
class TrayHostWatch final : public QObject {
public:
    TrayHostWatch(QObject* parent, std::function<void(TrayHostKind)> onHostCame);
    ~TrayHostWatch() override;

private:
    struct Watches;
    std::unique_ptr<Watches> watches_;
};
