#!/usr/bin/env bash
# The tray icon under lxqt-panel (its statusnotifier and tray plugins: a
# StatusNotifierWatcher and a legacy XEmbed tray in one panel):
# - as itself, the icon is a StatusNotifierItem: a left click hides and shows the
#   gadget, a right click opens the gadget's menu, drawn by the panel;
# - under the process name gnome-shell, it stands in for GNOME Shell's AppIndicator
#   extension, which is both as well but opens an item's menu on a left click
#   (and activates it only on a double click): the gadget asks the bus who hosts
#   the items and docks its icon into the legacy tray instead, where the clicks
#   reach it as they are (desktop_gnome.sh runs GNOME Shell itself).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/lxqt_lib.sh"

e2e_require lxqt-panel gdbus
e2e_setup
mkdir -p "$E2E_ROOT/bin"
ln -s "$(command -v lxqt-panel)" "$E2E_ROOT/bin/gnome-shell"
lxqt_configure "statusnotifier, tray"

lxqt_start_panel "$(command -v lxqt-panel)"
printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 xfce__has_item || e2e_die "the gadget registered no StatusNotifierItem with lxqt-panel"
sleep 0.5
read -r ix iy < <(lxqt_first_button)
e2e_click "$ix" "$iy"
e2e_check "LXQt: a left click on the item hides the gadget" e2e_wait_until 3 tray_gadget_hidden
e2e_click "$ix" "$iy"
e2e_check "LXQt: the next left click shows it" e2e_wait_until 3 tray_gadget_shown
e2e_click "$ix" "$iy" 3
if e2e_wait_until 3 lxqt_menu_open; then
  e2e_pass "LXQt: a right click opens the gadget's menu, drawn by the panel"
  # Up from no selection reaches Exit first: Up x3 is Config, Right opens it at
  # Auto Update, Down reaches Animation.
  xdotool key --delay 150 Up Up Up Right Down Return
  e2e_wait_until 3 lxqt_no_menu
  e2e_check "LXQt: Config > Animation from that menu is saved" tray_wait_settings 3 Anime=0
else
  e2e_fail "LXQt: a right click opens the gadget's menu, drawn by the panel"
fi
e2e_stop_gadget

# lxqt-panel as GNOME Shell: the legacy tray.
lxqt_start_panel "$E2E_ROOT/bin/gnome-shell"
e2e_check_eq "the watcher's owner is named gnome-shell" gnome-shell "$(cat "/proc/$LXQT_PID/comm")"
e2e_start_gadget || e2e_die "the gadget did not show its window beside the stand-in for GNOME Shell"
e2e_check "GNOME host: the icon docks in the legacy tray" e2e_wait_until 5 tray_has_docked_icon
e2e_check_empty "GNOME host: no StatusNotifierItem is registered" "$(xfce_item_service)"
icon=$(tray_docked_icon | head -n 1)
# GNOME Shell's tray gives an icon window without a minimum size one pixel's width.
e2e_check_eq "GNOME host: the icon window asks for at least 16 x 16" "16 by 16" \
  "$(xprop -id "$icon" WM_NORMAL_HINTS | sed -n 's/.*program specified minimum size: //p')"
read -r x y w h < <(e2e_geometry "$icon")
e2e_click "$((x + w / 2))" "$((y + h / 2))"
e2e_check "GNOME host: a left click on the icon hides the gadget" e2e_wait_until 3 tray_gadget_hidden
e2e_click "$((x + w / 2))" "$((y + h / 2))"
e2e_check "GNOME host: the next left click shows it" e2e_wait_until 3 tray_gadget_shown
e2e_check "GNOME host: a right click opens the gadget's menu" \
  tray_menu_choose "$((x + w / 2))" "$((y + h / 2))" Config Animation
e2e_check "GNOME host: a command from that menu runs (Config > Animation is saved)" tray_wait_settings 3 Anime=1
# Config > Trayicon off and on: the icon leaves the tray and docks again.
tray_gadget_menu Config Trayicon || e2e_fail "GNOME host: the menu did not open for Trayicon"
e2e_check "GNOME host: Trayicon off takes the icon out of the tray" e2e_wait_until 3 tray_no_docked_icon
tray_gadget_menu Config Trayicon || e2e_fail "GNOME host: the menu did not open for Trayicon"
e2e_check "GNOME host: Trayicon on docks it again" e2e_wait_until 3 tray_has_docked_icon

e2e_finish
