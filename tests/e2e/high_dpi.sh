#!/usr/bin/env bash
# On an X display with Xft.dpi 192 the gadget follows the desktop's scale of 2:
# 128 x 128 screen pixels showing the @2x drawings pixel for pixel (not the
# 64 x 64 pictures enlarged), placed and saved in the program's pixels.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_require convert compare
images=$(cd "$(dirname "$0")/../../resources/images" && pwd)

e2e_setup
# What xrdb -merge would do: the desktop's font DPI in the root window's
# resources, which Qt reads at start-up.
xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n' ||
  e2e_die "cannot set Xft.dpi on $DISPLAY"
printf '[Config]\nLeft=100\nTop=50\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"

e2e_check_eq "the window is 128 x 128 screen pixels at (200, 100)" "200 100 128 128" "$(e2e_geometry)"

shot=$E2E_ROOT/shot.png
expected=$E2E_ROOT/expected.png
e2e_screenshot "$shot"
convert "$images/tile@2x.bmp" \( "$images/empty@2x.bmp" -transparent 'rgb(0,128,128)' \) -composite \
  -type TrueColor "$expected"
convert "$shot" -crop 128x128+200+100 +repage -type TrueColor "$E2E_ROOT/gadget.png"
differing=$(compare -metric AE "$E2E_ROOT/gadget.png" "$expected" null: 2>&1)
e2e_check_eq "the gadget shows tile@2x and empty@2x pixel for pixel" 0 "$differing"
[[ -n "${E2E_KEEP_SHOT:-}" ]] && cp "$E2E_ROOT/gadget.png" "$E2E_KEEP_SHOT"

# Dragging far to the right and down stops at the screen's edge in the
# program's pixels: 1280 x 800 screen pixels are 640 x 400 of them.
e2e_drag 230 130 1270 790
e2e_wait_until 5 test "$(sed -n 's/^Left=//p' "$E2E_SETTINGS_FILE")" = 576
e2e_check_eq "dragging stops at the bottom right corner (screen pixels)" "1152 672 128 128" "$(e2e_geometry)"
e2e_check_contains "the settings file holds the program's pixels" "Left=576" "$(cat "$E2E_SETTINGS_FILE")"
e2e_check_contains "and the top" "Top=336" "$(cat "$E2E_SETTINGS_FILE")"

e2e_finish
