#!/usr/bin/env bash
# The gadget at the display scales Windows users set (100, 125 and 150 %:
# LogPixels 96, 120, 144), started from a settings file that says Left=400
# Top=300: Windows stretches it by the exact factor and keeps its place in
# 96-DPI units, so it is 64, 80 and 96 pixels square at 400,300, 500,375 and
# 600,450; a drag of 150 screen pixels moves it by 150, 120 and 100 units in
# the file.
#   e2e_scale.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE FRAME_GRABBER
source "$(dirname "$0")/e2e_lib.sh"
wine_e2e_setup TrashletScale "$1" "$2" "$3" "$4"

fonts='HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'
set_dpi() { wine reg add "$fonts" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
# The other scripts share the prefix: it goes back to 100 %.
trap 'set_dpi 96; wine_e2e_cleanup' EXIT

stop_gadget() {
  kill "$GADGET_PID" 2>/dev/null || true
  wait "$GADGET_PID" 2>/dev/null || true
  gone() { ! xdotool search --name '^Form1' >/dev/null 2>&1; }
  wait_until 5 gone || fail "the gadget did not end"
}
saved() { tr -d '\r' <trashlet.ini | sed -n "s/^$1=//p"; }
moved_to() { [[ $(saved Left) == "$1" ]]; }

# DPI, where the window is and its side, and Left after the drag.
for row in "96 400 300 64 550" "120 500 375 80 520" "144 600 450 96 500"; do
  read -r dpi x y side left_after <<<"$row"
  set_dpi "$dpi"
  printf '[Config]\r\nLeft=400\r\nTop=300\r\nTrayIcon=0\r\n' >trashlet.ini
  wine_e2e_start_gadget "$x" "$y" "$side"
  pass "at LogPixels $dpi: ${side}x$side at $x,$y"

  # The press and every step lie on whole units at each scale (multiples of
  # 15 screen pixels), so the drag is exact.
  xdotool mousemove $((x + 30)) $((y + 30)) mousedown 1
  sleep 0.3
  for step in $(seq 15 15 150); do
    xdotool mousemove $((x + 30 + step)) $((y + 30))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  wait_until 5 moved_to "$left_after" || fail "at LogPixels $dpi the drag saved Left=$(saved Left), not $left_after"
  [[ $(saved Top) == 300 ]] || fail "at LogPixels $dpi the drag saved Top=$(saved Top)"
  geometry=$(xwininfo -id "$GADGET_WINDOW" | awk '/Absolute upper-left X/{print $4}')
  [[ $geometry == $((x + 150)) ]] || fail "at LogPixels $dpi the window is at x=$geometry, not $((x + 150))"
  pass "at LogPixels $dpi a drag of 150 pixels saved Left=$left_after"
  stop_gadget
done
