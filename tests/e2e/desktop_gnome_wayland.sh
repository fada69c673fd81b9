#!/usr/bin/env bash
# GNOME Shell 43 on Wayland (`gnome-shell --nested --wayland` in a window
# covering the Xvfb screen), the gadget on its XWayland (:1024, as under GDM):
# every row of host_lib.sh, with real input through the Xvfb display into the
# compositor's window. The AppIndicator extension is turned on after the gadget
# started, as a late host: its legacy tray then takes the icon. The top bar is a
# Wayland surface, so the icon is found there by its green, and the X server
# never sees the pointer over it: its menu opens where the press was.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/host_lib.sh"
source "$(dirname "$0")/gnome_lib.sh"

gnome_setup 100 "[]"

input=$DISPLAY
LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME RUNNING_UNDER_GDM=1 \
  MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x800 e2e__start gnome-shell gnome-shell --nested --wayland
E2E_PEER_PIDS+=("$E2E_LAST_PID")
xwayland_auth() { ls -d "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1; }
xwayland_answers() { XAUTHORITY=$(xwayland_auth) xprop -display :1024 -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_wait_until 40 xwayland_answers || e2e_die "GNOME Shell started no XWayland on :1024"
XAUTHORITY=$(xwayland_auth)
export XAUTHORITY DISPLAY=:1024
# Input goes into the compositor's window on the Xvfb screen; a click's press
# and release apart, as the compositor takes them. Window-manager requests go
# to XWayland, whose window manager GNOME Shell is.
xdotool() {
  case "$1" in
    set_desktop) command xdotool "$@" ;;
    click)
      DISPLAY=$input command xdotool mousedown "$2"
      sleep 0.08
      DISPLAY=$input command xdotool mouseup "$2"
      ;;
    *) DISPLAY=$input command xdotool "$@" ;;
  esac
}
sleep 2
# GNOME Shell starts in its overview, which takes the pointer; Escape leaves it.
xdotool key Escape
sleep 1

# The icon in the top bar: the middle of its green there, at the size of its X window.
gnome_wayland_icon() {
  local cx cy w h
  read -r cx cy < <(DISPLAY=$input import -window root -crop 1280x30+0+0 +repage txt:- 2>/dev/null |
    awk -F'[ ,:()]+' 'NR > 1 && $4 > 120 && $4 > $3 + 50 && $4 > $5 + 30 {
        if (!n++) { x0 = x1 = $1; y0 = y1 = $2 } if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1
        if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2 }
      END { if (n < 10) exit 1; printf "%d %d\n", (x0 + x1) / 2, (y0 + y1) / 2 }') || return 1
  read -r _ _ w h < <(host_docked_icon) || return 1
  echo "$((cx - w / 2)) $((cy - h / 2)) $w $h"
}
host__green_in() {
  DISPLAY=$input import -window root -crop "${3}x${4}+$1+$2" +repage txt:- 2>/dev/null | awk -F'[ ,:()]+' '
    NR > 1 && $4 > 120 && $4 > $3 + 50 && $4 > $5 + 30 { n++ } END { exit n < 10 }'
}
HOST_ICON_AT=gnome_wayland_icon

host_start_gadget "GNOME Shell (Wayland)"
sleep 1
gsettings set org.gnome.shell enabled-extensions "['$gnome_appindicator']"
e2e_wait_until 15 xfce__watcher_runs || e2e_fail "GNOME (Wayland): the AppIndicator extension registered no watcher"
host_wait_tray_icon "GNOME (Wayland)" "once the AppIndicator extension came after the gadget"
e2e_check_empty "GNOME (Wayland): docked in the legacy tray, no StatusNotifierItem" "$(xfce_item_service)"
host_rows "GNOME (Wayland)"
e2e_finish
