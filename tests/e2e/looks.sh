#!/usr/bin/env bash
# What the gadget shows on a real X server: the hollow symbol for an empty trash,
# the green ball and the count once it holds items, the red ball from the item
# limit on; never a pixel of the pictures' teal background.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_require convert

e2e_setup
printf '[Config]\nLeft=100\nTop=100\nObject=30\n' >"$E2E_SETTINGS_FILE"
started=$(date +%s%N)
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_log "window shown $(( ($(date +%s%N) - started) / 1000000 )) ms after start"

shot=$E2E_ROOT/shot.png
info=$XDG_DATA_HOME/Trash/info

# trash_items N: the home trash holds exactly N items.
trash_items() {
  mkdir -p "$info"
  rm -f "$info"/*.trashinfo
  local i
  for ((i = 0; i < $1; i++)); do
    printf '[Trash Info]\nPath=/tmp/f%d\nDeletionDate=2026-12-22T10:00:00\n' "$i" >"$info/f$i.trashinfo"
  done
}

# A right press recounts; Escape closes the menu its release opens.
recount() {
  e2e_click 140 140 3
  xdotool key Escape
  sleep 0.3
}

# colour_class R,G,B: green, red or plain.
colour_class() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  if ((g > r + 40 && g > b + 40)); then echo green
  elif ((r > g + 60 && r > b + 60)); then echo red
  else echo plain
  fi
}

# teal_pixels FILE: pixels of either teal background inside the gadget.
teal_pixels() {
  convert "$1" -crop 64x64+100+100 +repage txt:- | grep -c -i -E '#008080|#008383'
}

# dark_pixels FILE: near-black pixels where the count is drawn.
dark_pixels() {
  convert "$1" -crop 21x15+103+104 +repage txt:- | awk -F'[(),]' 'NR > 1 && $3 < 70 && $4 < 70 && $5 < 70 { n++ } END { print n + 0 }'
}

# items | expected centre | count drawn
for case in "0|plain|no" "3|green|yes" "30|red|yes"; do
  IFS='|' read -r items centre count <<<"$case"
  trash_items "$items"
  recount
  e2e_screenshot "$shot"
  e2e_check_eq "centre with $items items" "$centre" "$(colour_class "$(e2e_pixel 132 134 "$shot")")"
  e2e_check_eq "no teal pixel with $items items" 0 "$(teal_pixels "$shot")"
  dark=$(dark_pixels "$shot")
  if [[ $count == yes ]]; then
    e2e_check "the count is drawn with $items items ($dark dark pixels)" test "$dark" -gt 5
  else
    e2e_check_eq "no count is drawn with $items items" 0 "$dark"
  fi
  cp "$shot" "/tmp/trashlet-e2e-look-$items.png" 2>/dev/null || true
done

e2e_finish
