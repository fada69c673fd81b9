#!/usr/bin/env bash
# Dragging the gadget with real input, the Position menu (Lock, Default, Always on
# Top) and a saved position far off the screen, under a window manager.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup
read -r screen_w screen_h < <(xwininfo -root | awk -F: '/^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print w + 0, h + 0 }')
right=$((screen_w - 64))
bottom=$((screen_h - 64))

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"

# from (grab point) | to (pointer) | expected "X Y"; the grab point is the gadget's
# middle, so a target nearer than 32 pixels to an edge pushes the gadget past it.
drags=(
  "332 232|532 332|500 300"           # inside the screen: the grabbed point stays under the pointer
  "532 332|5 5|0 0"                   # past the top left corner
  "32 32|$((screen_w - 1)) $((screen_h - 1))|$right $bottom"  # past the bottom right corner
  "$((right + 32)) $((bottom + 32))|600 2|568 0"              # past the top edge only
  "600 32|3 500|0 468"                # past the left edge only
)
for drag in "${drags[@]}"; do
  IFS='|' read -r from to expected <<<"$drag"
  read -r x1 y1 <<<"$from"
  read -r x2 y2 <<<"$to"
  e2e_drag "$x1" "$y1" "$x2" "$y2"
  e2e_wait_until 3 e2e_at $expected
  e2e_check_eq "drag $from -> $to: the gadget is at" "$expected 64 64" "$(e2e_geometry)"
  tray_wait_settings 3 Left="${expected% *}" Top="${expected#* }"
  e2e_check_eq "drag $from -> $to: the settings file after the release" \
    "${expected% *} ${expected#* }" "$(tray_setting Left) $(tray_setting Top)"
done

# Lock: pressing and moving leave the gadget in place; the release still saves
# (the settings file is written anew after it was removed).
tray_gadget_menu Position Lock || e2e_fail "the Position menu did not open for Lock"
tray_wait_settings 3 Position=1
e2e_check_eq "Lock is saved" "1" "$(tray_setting Position)"
rm -f "$E2E_SETTINGS_FILE"
e2e_drag 32 500 400 400
e2e_check_eq "a locked gadget does not move" "0 468 64 64" "$(e2e_geometry)"
tray_wait_settings 3 Left=0 Top=468 Position=1 TrayIcon=1 Interval=5000
e2e_check_eq "the release on a locked gadget saves the settings" \
  "0 468 1" "$(tray_setting Left) $(tray_setting Top) $(tray_setting Position)"

# Default moves even while locked, and saves.
tray_gadget_menu Position Default || e2e_fail "the Position menu did not open for Default"
e2e_wait_until 3 e2e_at "$right" "$bottom"
e2e_check_eq "Default puts the locked gadget into the bottom right corner" "$right $bottom 64 64" "$(e2e_geometry)"
tray_wait_settings 3 Left="$right" Top="$bottom"
e2e_check_eq "Default is saved" "$right $bottom" "$(tray_setting Left) $(tray_setting Top)"
tray_gadget_menu Position Lock || e2e_fail "the Position menu did not open for Lock"
tray_wait_settings 3 Position=0
e2e_drag "$((right + 32))" "$((bottom + 32))" 432 332
e2e_check_eq "unlocked, the gadget moves again" "400 300 64 64" "$(e2e_geometry)"

# Always on Top, twice: the window manager keeps it above or not, and each time the
# window stays where it was, out of the taskbar and pager, a drop target, and drawn.
for want in 1 0; do
  tray_gadget_menu Position "Always on Top" || e2e_fail "the Position menu did not open for Always on Top"
  tray_wait_settings 3 TopMost="$want"
  tray_refresh_window || e2e_fail "no managed gadget window after Always on Top"
  e2e_wait_until 3 tray_gadget_shown
  state=$(e2e_net_wm_state)
  if ((want)); then
    e2e_check_contains "Always on Top on: _NET_WM_STATE_ABOVE" _NET_WM_STATE_ABOVE "$state"
  else
    e2e_check "Always on Top off: no _NET_WM_STATE_ABOVE" bash -c '! grep -qx _NET_WM_STATE_ABOVE <<<"$1"' _ "$state"
  fi
  e2e_check_contains "Always on Top $want: still _NET_WM_STATE_SKIP_TASKBAR" _NET_WM_STATE_SKIP_TASKBAR "$state"
  e2e_check_contains "Always on Top $want: still _NET_WM_STATE_SKIP_PAGER" _NET_WM_STATE_SKIP_PAGER "$state"
  e2e_check_eq "Always on Top $want: the window keeps its place" "400 300 64 64" "$(e2e_geometry)"
  e2e_check "Always on Top $want: the window takes drops (XdndAware)" \
    test -n "$(e2e_window_property "$E2E_GADGET_WINDOW" XdndAware)"
  e2e_check "Always on Top $want: the gadget is drawn" test "$(e2e_pixel 432 332)" != "0,0,0"
  e2e_check_eq "Always on Top $want: TopMost in the settings file" "$want" "$(tray_setting TopMost)"
done
e2e_drag 432 332 632 432
e2e_check_eq "after the toggles, dragging still works" "600 400 64 64" "$(e2e_geometry)"
e2e_stop_gadget

# A saved position far off the screen is asked for unchanged at start-up (the window
# manager then keeps a part of the window on the screen), together with a saved
# Always on Top; Default brings the gadget back.
printf '[Config]\nLeft=5000\nTop=-3000\nTopMost=1\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window at 5000,-3000"
e2e_check "start-up asks for the saved position 5000,-3000" \
  grep -q 'user specified location: 5000, -3000' <<<"$(xprop -id "$E2E_GADGET_WINDOW" WM_NORMAL_HINTS)"
e2e_check_eq "start-up does not save the position" "5000 -3000" "$(tray_setting Left) $(tray_setting Top)"
state=$(e2e_net_wm_state)
e2e_check_contains "saved Always on Top: _NET_WM_STATE_ABOVE at start-up" _NET_WM_STATE_ABOVE "$state"
e2e_check_contains "saved Always on Top: _NET_WM_STATE_SKIP_TASKBAR at start-up" _NET_WM_STATE_SKIP_TASKBAR "$state"
e2e_check_contains "saved Always on Top: _NET_WM_STATE_SKIP_PAGER at start-up" _NET_WM_STATE_SKIP_PAGER "$state"
read -r gx gy _ _ < <(e2e_geometry)
# The part of the gadget that the window manager left on the screen takes the click.
tray_menu_choose "$((gx < 0 ? 2 : (gx > right ? screen_w - 3 : gx + 32)))" \
  "$((gy < 0 ? 2 : (gy > bottom ? screen_h - 3 : gy + 32)))" Position Default ||
  e2e_fail "the Position menu did not open on the gadget off the screen"
e2e_wait_until 3 e2e_at "$right" "$bottom"
e2e_check_eq "Default brings the gadget back" "$right $bottom 64 64" "$(e2e_geometry)"
tray_wait_settings 3 Left="$right" Top="$bottom"
e2e_check_eq "Default saves the corner" "$right $bottom" "$(tray_setting Left) $(tray_setting Top)"

e2e_finish
