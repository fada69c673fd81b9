#!/usr/bin/env bash
# The gadget's dialogs on X11, opened from its menu: each one's title is its
# caption alone (no " — Trashlet" after it) and it stands for the gadget
# (transient for it: in front of it, no taskbar entry of its own), the
# standard error box included.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
e2e_setup
printf '[Config]\nLeft=200\nTop=200\nTrayIcon=0\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"

dialogs() { e2e_windows "$E2E_GADGET_PID" | grep -vxF "$E2E_GADGET_WINDOW"; }
has_dialog() { [[ -n "$(dialogs)" ]]; }
no_dialog() { [[ -z "$(dialogs)" ]]; }

# check_dialog CAPTION: the one dialog open is CAPTION and the gadget's.
check_dialog() {
  local dialog owner
  dialog=$(dialogs | head -n 1)
  e2e_check_eq "$1: the title is the caption alone" "\"$1\"" "$(e2e_window_property "$dialog" _NET_WM_NAME)"
  owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
  e2e_check_eq "$1: it stands for the gadget" "$((E2E_GADGET_WINDOW))" "$((${owner:-0}))"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.2
}

# entry | submenu entry | caption
for case in "About||About" "Config|Interval...|Interval" "Config|Objects...|Objects" \
  "Config|Color1...|Select Color" "Config|Tile Picture...|Open"; do
  IFS='|' read -r entry sub caption <<<"$case"
  if ! tray_gadget_menu "$entry" ${sub:+"$sub"} || ! e2e_wait_until 5 has_dialog; then
    e2e_fail "$caption opens from the menu" "no dialog appeared"
    continue
  fi
  check_dialog "$caption"
  e2e_key Escape
  e2e_wait_until 5 no_dialog || e2e_fail "$caption closes with Escape"
done

# A number too large for the interval: the standard error box.
if tray_gadget_menu Config "Interval..." && e2e_wait_until 5 has_dialog; then
  xdotool windowactivate --sync "$(dialogs | head -n 1)" 2>/dev/null || true
  xdotool type --delay 30 99999999999
  e2e_key Return
  if e2e_wait_until 5 has_dialog; then
    check_dialog Trashlet
    e2e_key Return
  else
    e2e_fail "the error box shows"
  fi
fi
e2e_wait_until 5 no_dialog || e2e_fail "the error box closes"

e2e_finish
