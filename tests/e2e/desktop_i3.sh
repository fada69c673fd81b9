#!/usr/bin/env bash
# i3 4.22 with i3bar's tray, the gadget started after i3 (as i3's exec and the
# autostart entries it runs start it): the gadget bypasses i3
# (which would frame it, widen it to 75 pixels and move it by its title at each
# map) and checks every row of host_lib.sh: at its saved place, 64 x 64 without
# a frame, on every workspace, not moved by Always on Top or a show from the
# tray. Always on Top is i3's limit: a window that bypasses the window manager
# is not stacked among its windows (README). The late host is i3bar, started
# again when i3 restarts in place: the icon docks again.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/host_lib.sh"

e2e_require i3 i3bar i3-msg
e2e_setup --no-window-manager
mkdir -p "$XDG_CONFIG_HOME/i3"
cat >"$XDG_CONFIG_HOME/i3/config" <<'CONF'
# i3 config file (v4)
font pango:DejaVu Sans Mono 8
bar {
  status_command exec sleep 600
}
CONF
E2E_HOME_IGNORE+=(.config/i3 .config/i3/config)

i3_workspace() { i3-msg -t get_workspaces | grep -o '"num":[0-9]*,[^}]*"focused":true' | grep -o '"num":[0-9]*' | cut -d: -f2; }
i3_switch() { i3-msg -q workspace "$1"; }

HOST_SWITCH_WORKSPACE=i3_switch
HOST_WORKSPACE=i3_workspace
HOST_ICON_AT=host_docked_icon
HOST_LIMITS=(always-on-top)

e2e_start_window_manager i3 i3 -c "$XDG_CONFIG_HOME/i3/config"
host_start_gadget i3
host_wait_tray_icon i3 "in i3bar's tray"
host_rows i3
i3-msg -q restart
e2e_check "i3 restarted: i3bar's tray goes" e2e_wait_until 5 tray_no_docked_icon
host_wait_tray_icon i3 "again in the tray of the new i3bar"
e2e_check_eq "i3 restarted: the gadget stays in its place" "500 350 64 64" "$(e2e_geometry)"
e2e_finish
