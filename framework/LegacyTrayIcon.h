#pragma once

class QIcon;
class QWidget;

// The legacy (XEmbed) notification area, for the one host that wants it:
// GNOME Shell's AppIndicator extension opens a StatusNotifierItem's menu on a
// single left click and activates the item only on a double click, while the
// legacy tray it also hosts hands every click to the icon as it is. Qt picks a
// StatusNotifierItem wherever a host of those runs, and cannot be told
// otherwise once it has started (its accessibility bridge opens the session
// bus first), so the icon docks there by itself. The platform's part is in
// framework/<platform>/LegacyTrayIcon.cpp; Windows has no such host.

// True when the StatusNotifierItem host (the owner of
// org.kde.StatusNotifierWatcher on the session bus) is GNOME Shell.
bool HostWantsLegacyTrayIcon();

// A top-level window showing `icon`, docked into the legacy tray; null when
// no legacy tray runs. Its mouse events are the icon's clicks; deleting it
// takes the icon out of the tray.
QWidget* NewLegacyTrayIcon(const QIcon& icon);
