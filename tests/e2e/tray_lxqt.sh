#!/usr/bin/env bash
# The tray icon under lxqt-panel, whose statusnotifier plugin hosts it as a
# StatusNotifierItem: a left click hides and shows the gadget, a right click
# opens the gadget's menu, drawn by the panel.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"

e2e_require lxqt-panel gdbus
e2e_setup
mkdir -p "$XDG_CONFIG_HOME/lxqt"
# One panel along the bottom edge: the item host, then the legacy tray.
cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'CONF'
[General]
panels=panel1
[panel1]
plugins=statusnotifier, tray
position=Bottom
panelSize=32
iconSize=22
[statusnotifier]
type=statusnotifier
[tray]
type=tray
CONF

LXQT_PID=""
# start_panel: lxqt-panel; waits for its watcher.
start_panel() {
  e2e__start lxqt-panel lxqt-panel
  LXQT_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$LXQT_PID")
  e2e_wait_until 10 xfce__watcher_runs || e2e_die "lxqt-panel registered no StatusNotifierWatcher"
  e2e_wait_until 10 e2e__has_window_of "$LXQT_PID" || e2e_die "lxqt-panel showed no panel"
  sleep 0.5
}
# The panel's own menus (override-redirect windows of its process).
panel_menus() {
  local window info
  for window in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$(e2e_window_pid "$window")" == "$LXQT_PID" ]] || continue
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info" && echo "$window"
  done
  return 0
}
panel_menu_open() { [[ -n "$(panel_menus)" ]]; }
no_panel_menu() { [[ -z "$(panel_menus)" ]]; }
# "X Y" of the first button of the panel (the item host's first item).
first_button() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$(e2e_windows "$LXQT_PID" | head -n 1)") || return 1
  echo "$((x + h / 2)) $((y + h / 2))"
}
start_panel
printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 xfce__has_item || e2e_die "the gadget registered no StatusNotifierItem with lxqt-panel"
sleep 0.5
read -r ix iy < <(first_button)
e2e_click "$ix" "$iy"
e2e_check "LXQt: a left click on the item hides the gadget" e2e_wait_until 3 tray_gadget_hidden
e2e_click "$ix" "$iy"
e2e_check "LXQt: the next left click shows it" e2e_wait_until 3 tray_gadget_shown
e2e_click "$ix" "$iy" 3
if e2e_wait_until 3 panel_menu_open; then
  e2e_pass "LXQt: a right click opens the gadget's menu, drawn by the panel"
  # Up from no selection reaches Exit first: Up x3 is Config, Right opens it at
  # Auto Update, Down reaches Animation.
  xdotool key --delay 150 Up Up Up Right Down Return
  e2e_wait_until 3 no_panel_menu
  e2e_check "LXQt: Config > Animation from that menu is saved" tray_wait_settings 3 Anime=0
else
  e2e_fail "LXQt: a right click opens the gadget's menu, drawn by the panel"
fi
e2e_finish
