#!/usr/bin/env bash
# The tray icon where the notification area starts after the gadget (at login
# the gadget's autostart can come first) and where it starts again, for each
# kind of tray, without a restart of the gadget:
# - tint2, a legacy XEmbed tray: the icon docks once tint2 runs, and again after
#   tint2 restarted;
# - lxqt-panel with its statusnotifier plugin alone (a StatusNotifierWatcher and
#   host, no legacy tray, as Plasma's panel): the item registers once the panel
#   runs, and again with the panel that replaced it;
# - lxqt-panel standing in for GNOME Shell (its watcher's owner named
#   gnome-shell, and a legacy tray): the icon docks in its legacy tray, also
#   after it restarted.
# Each time a left click on the icon hides the gadget and the next shows it.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/lxqt_lib.sh"

e2e_require lxqt-panel gdbus tint2
e2e_setup

# start_gadget_alone KIND: the gadget with no notification area running; its
# icon has nowhere to go for a moment.
start_gadget_alone() {
  printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
  e2e_start_gadget || e2e_die "$1: the gadget did not show its window"
  sleep 1.5
}
# toggles_gadget KIND X Y: a left click at X,Y hides the gadget, the next shows it.
toggles_gadget() {
  e2e_click "$2" "$3"
  e2e_check "$1: a left click on the icon hides the gadget" e2e_wait_until 3 tray_gadget_hidden
  e2e_click "$2" "$3"
  e2e_check "$1: the next shows it" e2e_wait_until 3 tray_gadget_shown
}

# The legacy tray of tint2.
start_gadget_alone tint2
e2e_start_tray
TINT2_PID=${E2E_PEER_PIDS[-1]}
e2e_check "tint2 after the gadget: the icon docks" e2e_wait_until 5 tray__has_icon
read -r ix iy < <(tray_icon_centre) && toggles_gadget "tint2 after the gadget" "$ix" "$iy"
e2e_stop_pid "$TINT2_PID"
e2e__forget_pid "$TINT2_PID"
e2e_start_tray
e2e_check "tint2 started again: the icon docks again" e2e_wait_until 5 tray__has_icon
TINT2_PID=${E2E_PEER_PIDS[-1]}
e2e_stop_pid "$TINT2_PID"
e2e__forget_pid "$TINT2_PID"
e2e_stop_gadget

# A StatusNotifierItem host alone.
lxqt_configure statusnotifier
start_gadget_alone "lxqt-panel (items only)"
lxqt_start_panel "$(command -v lxqt-panel)"
e2e_check "lxqt-panel after the gadget: the item registers" e2e_wait_until 5 xfce__has_item
sleep 0.5
read -r ix iy < <(lxqt_first_button) && toggles_gadget "lxqt-panel after the gadget" "$ix" "$iy"
lxqt_start_panel "$(command -v lxqt-panel)"
e2e_check "lxqt-panel started again: the item registers again" e2e_wait_until 5 xfce__has_item
lxqt_stop_panel
e2e_stop_gadget

# GNOME Shell's host, which takes the icon in its legacy tray.
mkdir -p "$E2E_ROOT/bin"
ln -s "$(command -v lxqt-panel)" "$E2E_ROOT/bin/gnome-shell"
lxqt_configure "statusnotifier, tray"
start_gadget_alone "GNOME host"
lxqt_start_panel "$E2E_ROOT/bin/gnome-shell"
e2e_check "GNOME host after the gadget: the icon docks in its legacy tray" e2e_wait_until 5 tray_has_docked_icon
if read -r x y w h < <(e2e_geometry "$(tray_docked_icon | head -n 1)"); then
  toggles_gadget "GNOME host after the gadget" "$((x + w / 2))" "$((y + h / 2))"
fi
lxqt_start_panel "$E2E_ROOT/bin/gnome-shell"
e2e_check "GNOME host started again: the icon docks again" e2e_wait_until 5 tray_has_docked_icon

e2e_finish
