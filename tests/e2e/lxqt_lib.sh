# shellcheck shell=bash
# lxqt-panel as a notification-area host, on top of lib.sh and xfce_lib.sh (for
# the watcher and item helpers):
#   lxqt_configure PLUGINS   one panel along the bottom edge with PLUGINS
#                            ("statusnotifier": a StatusNotifierWatcher and its
#                            host; "tray": a legacy XEmbed tray)
#   lxqt_start_panel PROGRAM lxqt-panel under the name PROGRAM (a link to it), in
#                            place of the one running; waits for its watcher
#   lxqt_first_button        "X Y" of the panel's first button (the first item)
#   lxqt_menu_open, lxqt_no_menu   whether the panel has a menu open

LXQT_PID=""

lxqt_configure() {
  mkdir -p "$XDG_CONFIG_HOME/lxqt"
  cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<CONF
[General]
panels=panel1
[panel1]
plugins=$1
position=Bottom
panelSize=32
iconSize=22
[statusnotifier]
type=statusnotifier
[tray]
type=tray
CONF
}

lxqt_start_panel() {
  lxqt_stop_panel
  e2e__start "panel-$(basename "$1")" "$1"
  LXQT_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$LXQT_PID")
  e2e_wait_until 10 xfce__watcher_runs || e2e_die "lxqt-panel registered no StatusNotifierWatcher"
  e2e_wait_until 10 e2e__has_window_of "$LXQT_PID" || e2e_die "lxqt-panel showed no panel"
  sleep 0.5
}

lxqt_stop_panel() {
  [[ -n "$LXQT_PID" ]] || return 0
  e2e_stop_pid "$LXQT_PID"
  e2e__forget_pid "$LXQT_PID"
  LXQT_PID=""
}

# The panel's own menus (override-redirect windows of its process).
lxqt__menus() {
  local window info
  for window in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$(e2e_window_pid "$window")" == "$LXQT_PID" ]] || continue
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info" && echo "$window"
  done
  return 0
}
lxqt_menu_open() { [[ -n "$(lxqt__menus)" ]]; }
lxqt_no_menu() { [[ -z "$(lxqt__menus)" ]]; }

lxqt_first_button() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$(e2e_windows "$LXQT_PID" | head -n 1)") || return 1
  echo "$((x + h / 2)) $((y + h / 2))"
}

