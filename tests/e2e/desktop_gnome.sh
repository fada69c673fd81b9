#!/usr/bin/env bash
# GNOME Shell 43 on X11 (mutter as window manager, Debian's AppIndicator
# extension hosting StatusNotifierItems and the legacy XEmbed tray in the top
# bar): every row of host_lib.sh, the icon docked in the top bar's legacy tray at
# its icon size; then GNOME Shell started after the gadget, as autostart at login
# can have it, and replacing itself: the icon docks each time. GNOME Shell wants a system bus
# (logind, accounts): a private bus stands in, with none of those services.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/lxqt_lib.sh"
source "$(dirname "$0")/host_lib.sh"
source "$(dirname "$0")/gnome_lib.sh"

gnome_setup 110 "['$gnome_appindicator']"

GNOME_PID=""
start_gnome_shell() {
  local previous=$GNOME_PID
  LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME \
    e2e__start gnome-shell gnome-shell --x11 --replace
  GNOME_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$GNOME_PID")
  if [[ -n "$previous" ]]; then
    e2e_wait_until 10 bash -c '! kill -0 "$1" 2>/dev/null' _ "$previous"
    e2e__forget_pid "$previous"
  fi
  e2e_wait_until 30 xfce__watcher_runs || e2e_die "GNOME Shell's AppIndicator extension registered no watcher"
  e2e_wait_until 10 bash -c 'xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q "= 4"' || e2e_die "GNOME Shell has no four workspaces"
  # GNOME Shell starts in its overview, which takes the pointer; Escape leaves it.
  sleep 2
  xdotool key Escape
  sleep 1
}

HOST_ICON_AT=host_docked_icon

start_gnome_shell
host_start_gadget "GNOME Shell"
host_wait_tray_icon "GNOME (X11)" "in the top bar"
e2e_check_empty "GNOME (X11): docked in the legacy tray, no StatusNotifierItem" "$(xfce_item_service)"
host_rows "GNOME (X11)"
e2e_stop_gadget

# GNOME Shell after the gadget, then in place of itself.
e2e_stop_pid "$GNOME_PID"
e2e__forget_pid "$GNOME_PID"
GNOME_PID=""
host_start_gadget_early
start_gnome_shell
host_find_gadget "GNOME Shell"
host_wait_tray_icon "GNOME (X11)" "when GNOME Shell started after the gadget"
e2e_check_empty "GNOME (X11), started after the gadget: docked in the legacy tray" "$(xfce_item_service)"
e2e_check_eq "GNOME (X11), started after the gadget: at the saved place, 64 x 64" "400 300 64 64" "$(e2e_geometry)"
start_gnome_shell
host_wait_tray_icon "GNOME (X11)" "after GNOME Shell replaced itself"
e2e_finish
