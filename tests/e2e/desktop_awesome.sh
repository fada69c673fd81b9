#!/usr/bin/env bash
# awesome 4.3 with its default configuration (a wibar with the systray widget),
# the gadget started after it (awesome runs autostart entries after itself): the
# gadget bypasses awesome, whose rules would draw a one-pixel border around it
# and move it by that at each map, and checks every row of host_lib.sh. Always
# on Top is awesome's limit: a window that bypasses the window manager is not
# stacked among its windows (README). The late host is the systray of an
# awesome that restarted in place: the icon docks again.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/host_lib.sh"

e2e_require awesome awesome-client
e2e_setup --no-window-manager
HOST_ICON_AT=host_docked_icon
HOST_LIMITS=(always-on-top)

e2e_start_window_manager awesome awesome
host_start_gadget awesome
host_wait_tray_icon awesome "in its systray"
host_rows awesome
echo 'awesome.restart()' | awesome-client
e2e_check "awesome restarted: its systray lets the icon go" e2e_wait_until 5 tray_no_docked_icon
host_wait_tray_icon awesome "again in the systray of the restarted awesome"
e2e_check_eq "awesome restarted: the gadget stays in its place" "500 350 64 64" "$(e2e_geometry)"
e2e_finish
