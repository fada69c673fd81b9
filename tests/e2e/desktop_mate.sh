#!/usr/bin/env bash
# MATE 1.26: marco with mate-panel and its notification area applet (a
# StatusNotifierItem host that draws the item and its menu itself), the panel
# started after the gadget, as autostart can have it: every row of host_lib.sh,
# the item registered once the panel runs, and again after the panel replaced
# itself.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/host_lib.sh"

e2e_require marco mate-panel gdbus dbus-update-activation-environment
[[ -x /usr/lib/mate-panel/notification-area-applet ]] || e2e_skip "no notification area applet for mate-panel"
e2e_setup --no-window-manager
E2E_HOME_IGNORE+=(.config/dconf .config/dconf/user .config/mate .config/mate/panel2.d .cache/mate
  .local/share/recently-used.xbel .config/gtk-3.0 .local/share/mate-panel .config/caja)
# The panel's applets are processes the bus starts, on this display.
dbus-update-activation-environment DISPLAY
e2e_start_window_manager marco marco --replace --no-composite

# The notification area applet's process: its visible window is the area, which
# holds the gadget's item alone; its menus are its override-redirect windows.
applet_pid() { pgrep -n -x notification-ar; }
mate_icon() { host_viewable_windows "$(applet_pid)" | awk '$5 == "no" { print $1, $2, $3, $4; found = 1; exit } END { exit !found }'; }
mate_menu_open() { host_viewable_windows "$(applet_pid)" | awk '$5 == "yes" && $3 >= 40 { found = 1 } END { exit !found }'; }
HOST_ICON_AT=mate_icon
HOST_MENU_OPEN=mate_menu_open

PANEL_PID=""
start_panel() {
  e2e__start mate-panel mate-panel "$@"
  PANEL_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$PANEL_PID")
  e2e_wait_until 15 xfce__watcher_runs || e2e_die "mate-panel's notification area registered no watcher"
}

host_start_gadget marco
e2e_check "marco: no item while no panel runs" bash -c '[[ -z "$1" ]]' _ "$(xfce_item_service)"
start_panel
e2e_check "MATE: the item registers once the panel started after the gadget" e2e_wait_until 10 xfce__has_item
host_wait_tray_icon MATE "in the notification area"
host_rows MATE
start_panel --replace
e2e_check "MATE: the item registers again with the panel that replaced it" e2e_wait_until 10 xfce__has_item
host_wait_tray_icon MATE "again in the new panel"
e2e_finish
