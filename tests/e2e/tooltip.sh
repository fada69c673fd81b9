#!/usr/bin/env bash
# Hovering the gadget with the real pointer shows its tooltip, whose text follows
# the count (a longer text for 1234 items than for an empty trash); hovering the
# tray icon shows none of the gadget's.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup
e2e_start_tray
info=$XDG_DATA_HOME/Trash/info
mkdir -p "$info"
for ((i = 0; i < 1234; i++)); do
  printf '[Trash Info]\nPath=/tmp/f%d\nDeletionDate=2026-12-22T10:00:00\n' "$i" >"$info/f$i.trashinfo"
done
printf '[Config]\nLeft=300\nTop=300\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"

# tooltips: the gadget's mapped tooltip windows, one id a line.
tooltips() {
  local window
  for window in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] || continue
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP || continue
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$window"
  done
  return 0
}
has_tooltip() { [[ -n "$(tooltips)" ]]; }
no_tooltip() { [[ -z "$(tooltips)" ]]; }

# hover X Y: moves the pointer away, then onto X,Y, and prints the width of the
# tooltip that appears (nothing when none appears within 3 s).
hover() {
  e2e_move 5 5
  e2e_wait_until 3 no_tooltip
  e2e_move "$1" "$2"
  sleep 0.1
  xdotool mousemove "$(($1 + 1))" "$2"  # a motion inside, as a hand gives
  if e2e_wait_until 3 has_tooltip; then
    local window
    window=$(tooltips | head -n 1)
    read -r _ _ w _ <<<"$(e2e_geometry "$window")"
    e2e_screenshot "$E2E_ROOT/tooltip-$3.png"
    echo "$w"
  fi
}

full=$(hover 340 340 full)
e2e_check "hovering the gadget shows a tooltip" test -n "$full"

rm -f "$info"/*.trashinfo
e2e_click 340 340 2  # a middle press recounts
empty=$(hover 340 340 empty)
e2e_check "the tooltip shows again after the count changed" test -n "$empty"
e2e_check "its text changed with the count (width $full px for 1234 items, $empty px for none)" \
  test "${full:-0}" -gt "${empty:-0}"
# "1234 items in the trash" is a line of 23 characters: wider than 100 px in any
# readable font; "The trash is empty" (18) is narrower than it.
e2e_check "the 1234-item tooltip is one full line of text" test "${full:-0}" -gt 100

if e2e_wait_until 5 tray__has_icon && read -r tx ty <<<"$(tray_icon_centre)"; then
  e2e_move 5 5
  e2e_move "$tx" "$ty"
  sleep 0.1
  xdotool mousemove "$((tx + 1))" "$ty"
  sleep 1.5  # well past the toolkit's tooltip delay
  e2e_check "hovering the tray icon shows no tooltip" no_tooltip
else
  e2e_fail "hovering the tray icon shows no tooltip" "the gadget has no icon in the tray"
fi

e2e_finish
