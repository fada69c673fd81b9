#!/usr/bin/env bash
# Starting the program again while it runs (from the application menu, say)
# brings the running gadget into view: shown again when its tray icon hid it,
# raised above a window that covers it. The second start ends at once, with
# status 0, and prints nothing.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup
e2e_require xmessage
e2e_start_tray
printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 tray__has_icon || e2e_die "no tray icon of the gadget in tint2"
sleep 0.3

# start_again DESCRIPTION: starts the program a second time and checks that it
# ended at once, with status 0 and no output.
start_again() {
  local output status
  output=$(timeout 10 "$E2E_GADGET_EXE" </dev/null 2>&1)
  status=$?
  e2e_check_eq "$1: the second start exits with status 0" 0 "$status"
  e2e_check_empty "$1: the second start prints nothing" "$output"
}

click_tray_icon() {
  local ix iy
  read -r ix iy < <(tray_icon_centre) || return 1
  e2e_click "$ix" "$iy" 1
}

# Hidden through the tray icon.
click_tray_icon || e2e_die "no tray icon to click"
e2e_wait_until 5 tray_gadget_hidden || e2e_die "a click on the tray icon did not hide the gadget"
start_again "hidden through the tray icon"
e2e_check "hidden through the tray icon: the gadget shows again" e2e_wait_until 5 tray_gadget_shown
e2e_check "still one gadget process" e2e__alive "$E2E_GADGET_PID"
# Shown again as the icon would show it: the icon's next click hides it.
click_tray_icon
e2e_check "the tray icon's next click hides it" e2e_wait_until 5 tray_gadget_hidden
click_tray_icon
e2e_wait_until 5 tray_gadget_shown || e2e_die "the tray icon did not show the gadget again"

# Covered by another window.
# above A B: window A lies above window B in the stacking order (bottom to top).
above() {
  local stacking
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | grep -n -x -e "$1" -e "$2")
  [[ "$(tail -n 1 <<<"$stacking" | cut -d: -f2)" == "$1" && $(grep -c . <<<"$stacking") == 2 ]]
}
e2e__start cover xmessage -geometry 300x200+250+150 "a window over the gadget"
cover_pid=$E2E_LAST_PID
E2E_PEER_PIDS+=("$cover_pid")
# xmessage sets no _NET_WM_PID: its window is found by its class.
cover_window() {
  local window
  for window in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
    [[ "$(e2e_window_property "$window" WM_CLASS)" == '"xmessage", "Xmessage"' ]] && echo "$window"
  done
  return 0
}
has_cover() { [[ -n "$(cover_window)" ]]; }
e2e_wait_until 10 has_cover || e2e_die "xmessage showed no window"
cover=$(cover_window | head -n 1)
covered() { above "$cover" "$E2E_GADGET_WINDOW"; }
e2e_wait_until 5 covered || e2e_die "the other window is not on top of the gadget"
start_again "covered by another window"
on_top() { above "$E2E_GADGET_WINDOW" "$cover"; }
e2e_check "covered by another window: the gadget comes to the front" e2e_wait_until 5 on_top

e2e_check_eq "exactly one gadget window on the screen" 1 "$(e2e_windows "$E2E_GADGET_PID" | grep -c .)"
e2e_finish
