#!/usr/bin/env bash
# Two monitors under Xorg with the dummy driver, the primary one right of a laptop's
# (at 1024,0) and then left of it (at 0,0): the gadget opens at its saved place,
# dragging keeps it within the primary monitor's rectangle, and Position > Default
# puts it into that monitor's bottom right corner; each place is saved.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup --monitors

# layout NAME PRIMARY_X SECOND_X: the primary monitor is 1280 x 1024, the laptop's
# 1024 x 768; both along the top edge.
check_layout() {
  local name=$1 left=$2 second=$3
  local right=$((left + 1280 - 64)) bottom=$((1024 - 64)) gx gy
  e2e_monitors "DUMMY0=1280x1024+$left+0*" "DUMMY1=1024x768+$second+0" || e2e_die "$name: xrandr refused the layout"
  e2e_check_eq "$name: the primary monitor" "DUMMY0 +$left+0" \
    "$(xrandr --listmonitors | awk '$2 ~ /\*/ { sub(/^[^+]*/, "", $3); print $4, $3 }')"
  printf '[Config]\nLeft=%d\nTop=200\n' "$((left + 300))" >"$E2E_SETTINGS_FILE"
  e2e_start_gadget || e2e_die "$name: the gadget did not show its window"
  e2e_check_eq "$name: the gadget opens at its saved place" "$((left + 300)) 200 64 64" "$(e2e_geometry)"

  # to (pointer) | expected "X Y"; the grab point is the gadget's middle.
  local drags=(
    "$((left + 600)) 400|$((left + 568)) 368"        # inside the primary monitor
    "5 300|$left 268"                               # past its left edge (onto the laptop or off the screen)
    "$((left + 1279)) 1023|$right $bottom"          # past its bottom right corner
    "$((left > second ? left + 1270 : second + 900)) 100|$right 68"  # past its right edge (onto the other monitor)
    "$((left + 100)) 1023|$((left + 68)) $bottom"  # past the bottom edge
  )
  local drag to expected x1 y1 x2 y2
  for drag in "${drags[@]}"; do
    IFS='|' read -r to expected <<<"$drag"
    read -r gx gy _ _ < <(e2e_geometry)
    read -r x2 y2 <<<"$to"
    e2e_drag "$((gx + 32))" "$((gy + 32))" "$x2" "$y2"
    e2e_wait_until 3 e2e_at $expected
    e2e_check_eq "$name: drag to $to" "$expected 64 64" "$(e2e_geometry)"
    tray_wait_settings 3 Left="${expected% *}" Top="${expected#* }"
    e2e_check_eq "$name: drag to $to is saved" "${expected% *} ${expected#* }" "$(tray_setting Left) $(tray_setting Top)"
  done

  read -r gx gy _ _ < <(e2e_geometry)
  tray_menu_choose "$((gx + 32))" "$((gy + 32))" Position Default || e2e_fail "$name: the Position menu did not open"
  e2e_wait_until 3 e2e_at "$right" "$bottom"
  e2e_check_eq "$name: Default puts the gadget into the primary monitor's corner" "$right $bottom 64 64" "$(e2e_geometry)"
  tray_wait_settings 3 Left="$right" Top="$bottom"
  e2e_check_eq "$name: Default is saved" "$right $bottom" "$(tray_setting Left) $(tray_setting Top)"
  e2e_stop_gadget
}

check_layout "primary right of the laptop" 1024 0
check_layout "primary left of the laptop" 0 1280

e2e_finish
