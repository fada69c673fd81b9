#!/usr/bin/env bash
# The gadget opens at the position saved in its settings file, with a 64 x 64 client
# area, and stays out of taskbars and pagers.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup

# settings file content | expected "X Y W H"
cases=(
  "|0 0 64 64"                                         # no settings file: top left corner
  "[Config]\nLeft=100\nTop=120\n|100 120 64 64"
  # A position partly outside the screen is kept as it is, not moved back on screen.
  "[Config]\nLeft=-20\nTop=-10\n|-20 -10 64 64"
  "[Config]\nLeft=1250\nTop=780\n|1250 780 64 64"
)
for case in "${cases[@]}"; do
  settings=${case%%|*}
  expected=${case##*|}
  rm -f "$E2E_SETTINGS_FILE"
  [[ -n "$settings" ]] && printf '%b' "$settings" >"$E2E_SETTINGS_FILE"
  label=$(printf '%b' "${settings:-(no settings file)}" | tr '\n' ' ')
  if ! e2e_start_gadget; then
    e2e_fail "gadget window with settings: $label" "no window"
    continue
  fi
  e2e_check_eq "position and size with settings: $label" "$expected" "$(e2e_geometry)"
  e2e_stop_gadget
done

printf '[Config]\nLeft=100\nTop=120\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
state=$(e2e_net_wm_state)
e2e_check_contains "_NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR" _NET_WM_STATE_SKIP_TASKBAR "$state"
e2e_check_contains "_NET_WM_STATE holds _NET_WM_STATE_SKIP_PAGER" _NET_WM_STATE_SKIP_PAGER "$state"
# Nothing of a frame: the window manager draws no border or title around it.
e2e_check_eq "no frame extents" "0, 0, 0, 0" "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_FRAME_EXTENTS)"

e2e_finish
