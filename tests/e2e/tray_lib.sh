# shellcheck shell=bash
# Helpers for the placement and tray scripts, on top of lib.sh: the settings file's
# values, the gadget's popup menu driven by keyboard, the gadget's map state and
# its notification-area icon.

# tray_setting KEY: the value of KEY in the settings file (empty when absent).
tray_setting() {
  sed -n "s/^$1=//p" "$E2E_SETTINGS_FILE" 2>/dev/null | tail -n 1 | tr -d '\r'
}

# tray_wait_settings SECONDS KEY=VALUE...: polls until the settings file holds
# every KEY=VALUE (the program writes the file one key at a time).
tray_wait_settings() {
  local seconds=$1
  shift
  e2e_wait_until "$seconds" tray__settings_are "$@"
}
tray__settings_are() {
  local pair
  for pair in "$@"; do
    [[ "$(tray_setting "${pair%%=*}")" == "${pair#*=}" ]] || return 1
  done
}

# tray_popups: the gadget's mapped override-redirect windows on the root (open
# menus, not its tooltip), one id a line.
tray_popups() {
  local window info
  for window in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] || continue
    # The gadget's tooltip is override-redirect too, but no menu, and so is
    # its own window (a utility window) where it bypasses the window manager.
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_TOOLTIP\|_NET_WM_WINDOW_TYPE_UTILITY' &&
      continue
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info" &&
      echo "$window"
  done
  return 0
}
tray__popup_open() { [[ -n "$(tray_popups)" ]]; }
tray__no_popup() { [[ -z "$(tray_popups)" ]]; }

# tray_open_menu X Y: right-clicks at X,Y and waits for the menu (two tries).
# Then moves the pointer away from the menu, so that no entry is under it and the
# keyboard starts from no selection.
tray_open_menu() {
  local try menu mx my
  for try in 1 2; do
    e2e_click "$1" "$2" 3
    e2e_wait_until 3 tray__popup_open && break
  done
  menu=$(tray_popups | head -n 1)
  [[ -n "$menu" ]] || return 1
  read -r mx my _ _ < <(e2e_geometry "$menu")
  e2e_move "$((mx > 640 ? 100 : 1180))" "$((my > 400 ? 100 : 700))"
  sleep 0.2
}

# tray_menu_choose X Y ENTRY [SUBENTRY]: opens the menu with a right click at X,Y
# and chooses an entry by keyboard: Up from no selection reaches the last entry
# first, so ENTRY counts from the bottom (the empty command's state does not
# matter); "Empty Trashlet" is the first entry, reached with Down while it is
# enabled. Right opens a submenu at its first entry. Waits until the menu closed.
tray_menu_choose() {
  local x=$1 y=$2 entry=$3 sub=${4:-} ups downs keys=()
  case "$entry" in
    "Empty Trashlet") ups=0 keys=(Down) ;;
    Exit) ups=1 ;;
    About) ups=2 ;;
    Config) ups=3 ;;
    Position) ups=4 ;;
    *) e2e_die "tray_menu_choose: unknown entry $entry" ;;
  esac
  case "$sub" in
    "") downs=-1 ;;
    "Always on Top" | "Auto Update") downs=0 ;;
    Lock | Animation) downs=1 ;;
    Default | Trayicon) downs=2 ;;
    "Tile Picture...") downs=3 ;;
    "Color1...") downs=4 ;;
    "Color2...") downs=5 ;;
    "Interval...") downs=6 ;;
    "Objects...") downs=7 ;;
    *) e2e_die "tray_menu_choose: unknown entry $sub" ;;
  esac
  tray_open_menu "$x" "$y" || return 1
  for ((; ups > 0; ups--)); do keys+=(Up); done
  if ((downs >= 0)); then
    keys+=(Right)
    for ((; downs > 0; downs--)); do keys+=(Down); done
  fi
  keys+=(Return)
  xdotool key --delay 120 "${keys[@]}"
  e2e_wait_until 3 tray__no_popup
}

# tray_gadget_menu ENTRY [SUBENTRY]: the same through a right click on the gadget.
tray_gadget_menu() {
  local gx gy
  read -r gx gy _ _ < <(e2e_geometry) || return 1
  tray_menu_choose "$((gx + 32))" "$((gy + 32))" "$@"
}

# tray_refresh_window: finds the gadget's managed window again (its native window
# is replaced when the stay-on-top state changes).
tray_refresh_window() {
  local window tries=30
  while ((tries-- > 0)); do
    window=$(e2e_window_id 2>/dev/null) && break
    sleep 0.1
  done
  [[ -n "$window" ]] || return 1
  E2E_GADGET_WINDOW=$window
}

# tray_gadget_shown: the gadget's window is mapped and viewable.
tray_gadget_shown() { xwininfo -id "$E2E_GADGET_WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable'; }
tray_gadget_hidden() { ! tray_gadget_shown; }

# tray_icon_centre: "X Y" of the middle of the gadget's icon in the tray.
tray_icon_centre() {
  local icon x y w h
  icon=$(e2e_tray_icon | head -n 1)
  [[ -n "$icon" ]] || return 1
  read -r x y w h < <(e2e_geometry "$icon") || return 1
  echo "$((x + w / 2)) $((y + h / 2))"
}
tray__has_icon() { [[ -n "$(e2e_tray_icon)" ]]; }
tray__no_icon() { [[ -z "$(e2e_tray_icon)" ]]; }

# tray_icon_menu ENTRY [SUBENTRY]: the same through a right click on the gadget's
# icon in the tray.
tray_icon_menu() {
  local ix iy
  read -r ix iy < <(tray_icon_centre) || return 1
  tray_menu_choose "$ix" "$iy" "$@"
}

# tray_dialog TITLE: the gadget's managed window whose title starts with TITLE
# (the toolkit appends the program's name), empty when none shows.
tray_dialog() {
  local window
  for window in $(e2e_windows "$E2E_GADGET_PID"); do
    [[ "$(e2e_window_property "$window" _NET_WM_NAME)" == "\"$1"* ]] && echo "$window"
  done
  return 0
}
tray__has_dialog() { [[ -n "$(tray_dialog "$1")" ]]; }
tray__no_dialog() { [[ -z "$(tray_dialog "$1")" ]]; }

# tray_answer_dialog TITLE KEY: waits for the dialog, gives it the keyboard and
# presses KEY; waits until it closed.
tray_answer_dialog() {
  local window
  e2e_wait_until 5 tray__has_dialog "$1" || return 1
  window=$(tray_dialog "$1" | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  sleep 0.2
  xdotool key "$2"
  e2e_wait_until 5 tray__no_dialog "$1"
}

tray_gadget_alive() { e2e__alive "$E2E_GADGET_PID"; }

# tray_docked_icon: the gadget's icon window docked in any XEmbed tray (its own
# or Qt's): a small mapped window of the gadget that is not a child of the root.
tray_docked_icon() {
  local window root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  for window in $(xwininfo -root -tree | awk '/\("trashlet" "Trashlet"\)/ && !/ 64x64\+/ && !/ 1x1\+/ && !/ 3x3\+/ { print $1 }'); do
    [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] || continue
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' || continue
    xwininfo -children -id "$window" | grep -q "Parent window id: $root" && continue
    echo "$window"
  done
  return 0
}
tray_has_docked_icon() { [[ -n "$(tray_docked_icon)" ]]; }
tray_no_docked_icon() { [[ -z "$(tray_docked_icon)" ]]; }
