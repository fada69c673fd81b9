#!/usr/bin/env bash
# The tray icon under lxqt-panel (its statusnotifier and tray plugins: a
# StatusNotifierWatcher and a legacy XEmbed tray in one panel):
# - as itself, the icon is a StatusNotifierItem: a left click hides and shows the
#   gadget, a right click opens the gadget's menu, drawn by the panel;
# - under the process name gnome-shell, it stands in for GNOME Shell's AppIndicator
#   extension, which is both as well but opens an item's menu on a left click
#   (and activates it only on a double click): the gadget asks the bus who hosts
#   the items and docks its icon into the legacy tray instead, where the clicks
#   reach it as they are. GNOME Shell itself does not run here (gnome-shell
#   --headless crashes as its XWayland starts).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"

e2e_require lxqt-panel gdbus
e2e_setup
mkdir -p "$E2E_ROOT/bin" "$XDG_CONFIG_HOME/lxqt"
ln -s "$(command -v lxqt-panel)" "$E2E_ROOT/bin/gnome-shell"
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
# start_panel PROGRAM: lxqt-panel under the name PROGRAM (after ending the one
# running); waits for its watcher.
start_panel() {
  [[ -n "$LXQT_PID" ]] && { e2e_stop_pid "$LXQT_PID"; e2e__forget_pid "$LXQT_PID"; }
  e2e__start "panel-$(basename "$1")" "$1"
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
# The gadget's icon window docked in the legacy tray: a small mapped window of
# the gadget that is not a child of the root.
docked_icon() {
  local window root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  for window in $(xwininfo -root -tree | awk '/\("trashlet" "Trashlet"\)/ && !/ 64x64/ && !/ 1x1/ && !/ 3x3/ { print $1 }'); do
    [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] || continue
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' || continue
    xwininfo -children -id "$window" | grep -q "Parent window id: $root" && continue
    echo "$window"
  done
  return 0
}
has_docked_icon() { [[ -n "$(docked_icon)" ]]; }
no_docked_icon() { [[ -z "$(docked_icon)" ]]; }

start_panel "$(command -v lxqt-panel)"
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
e2e_stop_gadget

# lxqt-panel as GNOME Shell: the legacy tray.
start_panel "$E2E_ROOT/bin/gnome-shell"
e2e_check_eq "the watcher's owner is named gnome-shell" gnome-shell "$(cat "/proc/$LXQT_PID/comm")"
e2e_start_gadget || e2e_die "the gadget did not show its window beside the stand-in for GNOME Shell"
e2e_check "GNOME host: the icon docks in the legacy tray" e2e_wait_until 5 has_docked_icon
e2e_check_empty "GNOME host: no StatusNotifierItem is registered" "$(xfce_item_service)"
read -r x y w h < <(e2e_geometry "$(docked_icon | head -n 1)")
e2e_click "$((x + w / 2))" "$((y + h / 2))"
e2e_check "GNOME host: a left click on the icon hides the gadget" e2e_wait_until 3 tray_gadget_hidden
e2e_click "$((x + w / 2))" "$((y + h / 2))"
e2e_check "GNOME host: the next left click shows it" e2e_wait_until 3 tray_gadget_shown
e2e_check "GNOME host: a right click opens the gadget's menu" \
  tray_menu_choose "$((x + w / 2))" "$((y + h / 2))" Config Animation
e2e_check "GNOME host: a command from that menu runs (Config > Animation is saved)" tray_wait_settings 3 Anime=1
# Config > Trayicon off and on: the icon leaves the tray and docks again.
tray_gadget_menu Config Trayicon || e2e_fail "GNOME host: the menu did not open for Trayicon"
e2e_check "GNOME host: Trayicon off takes the icon out of the tray" e2e_wait_until 3 no_docked_icon
tray_gadget_menu Config Trayicon || e2e_fail "GNOME host: the menu did not open for Trayicon"
e2e_check "GNOME host: Trayicon on docks it again" e2e_wait_until 3 has_docked_icon

e2e_finish
