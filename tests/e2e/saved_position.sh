#!/usr/bin/env bash
# A save writes where the window is. Under Weston with XWayland the compositor
# places X11 windows itself and refuses their moves: a drag there moves nothing,
# and neither the drag nor Position > Default lets the saved position run off to a
# screen corner. Under openbox, which keeps part of a window far off the screen
# on it, a click saves where openbox put the window; scaled by 2, the saved
# position is in logical pixels.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup --no-window-manager
e2e_require weston Xwayland
input=$DISPLAY  # Weston's output window on Xvfb takes the real input

# Weston on the Xvfb display, in a window covering it, with XWayland for X11
# clients; the gadget talks to XWayland, as it does in a Wayland session.
read -r screen_w screen_h < <(xwininfo -root | awk -F: '/^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print w + 0, h + 0 }')
e2e__start weston weston --backend=x11-backend.so --use-pixman --xwayland --idle-time=0 \
  --socket=trashlet-e2e --width="$screen_w" --height="$screen_h"
weston_pid=$E2E_LAST_PID
E2E_PEER_PIDS+=("$weston_pid")
xwayland_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_ROOT/logs/weston.log" | tail -n 1; }
xwayland_listens() { [[ -n "$(xwayland_display)" ]]; }
e2e_wait_until 15 xwayland_listens || e2e_die "Weston started no XWayland"
export DISPLAY=$(xwayland_display) WAYLAND_DISPLAY=trashlet-e2e

# The gadget's window under Weston, which keeps no client list: found by class and size.
gadget_window() {
  xwininfo -root -tree 2>/dev/null | awk '/\("trashlet" "Trashlet"\)  64x64/ { print $1; exit }'
}
cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"
e2e__start gadget "$E2E_GADGET_EXE"
E2E_GADGET_PID=$E2E_LAST_PID
gadget_window_shows() { [[ -n "$(gadget_window)" ]]; }
e2e_wait_until 15 gadget_window_shows || e2e_die "no gadget window under Weston"
E2E_GADGET_WINDOW=$(gadget_window)
e2e_wait_until 5 tray_gadget_shown || e2e_die "the gadget is not shown under Weston"
read -r x y _ _ < <(e2e_geometry)

# Where Weston shows the gadget on its output: the pointer reaches the X11 window
# only over it, so look for the spot where XWayland reports the pointer on it.
pointer_window() { xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p'; }
shown_at=""
for shift in 0 16 32 48 64 96 128; do
  DISPLAY=$input e2e_move "$((x + 32 + shift))" "$((y + 32 + shift))"
  sleep 0.2
  if [[ "$(pointer_window)" == "$((E2E_GADGET_WINDOW))" ]]; then
    shown_at="$((x + shift)) $((y + shift))"
    break
  fi
done
[[ -n "$shown_at" ]] || e2e_die "the pointer never reached the gadget under Weston"
read -r sx sy <<<"$shown_at"

# Drags that the compositor refuses: the window stays, and each save writes its place.
for to in "400 300" "5 700" "1200 5"; do
  read -r tx ty <<<"$to"
  DISPLAY=$input e2e_drag "$((sx + 32))" "$((sy + 32))" "$tx" "$ty"
  tray_wait_settings 3 Left="$x" Top="$y"
  e2e_check_eq "Weston, drag to $to: the window stays where Weston put it" "$x $y 64 64" "$(e2e_geometry)"
  e2e_check_eq "Weston, drag to $to: the saved position is the window's" "$x $y" \
    "$(tray_setting Left) $(tray_setting Top)"
done
# Position > Default (keys as tray_menu_choose sends them: Up four times to
# Position, Right into it, Down twice to Default).
DISPLAY=$input e2e_click "$((sx + 32))" "$((sy + 32))" 3
if e2e_wait_until 3 tray__popup_open; then
  DISPLAY=$input xdotool key --delay 120 Up Up Up Up Right Down Down Return
  e2e_wait_until 3 tray__no_popup
  sleep 0.5
  e2e_check_eq "Weston, Default: the window stays where Weston put it" "$x $y 64 64" "$(e2e_geometry)"
  e2e_check_eq "Weston, Default: the saved position is the window's" "$x $y" "$(tray_setting Left) $(tray_setting Top)"
else
  e2e_fail "Weston: the menu did not open"
fi
e2e_stop_pid "$E2E_GADGET_PID"
e2e__forget_pid "$E2E_GADGET_PID"

# openbox on the plain display: a position far off the screen, which openbox
# changes when it maps the window; a click saves where the window is.
e2e_stop_pid "$weston_pid"
e2e__forget_pid "$weston_pid"
export DISPLAY=$input
unset WAYLAND_DISPLAY
e2e_start_window_manager openbox openbox --sm-disable
printf '[Config]\nLeft=5000\nTop=-3000\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "openbox: the gadget did not show its window"
read -r gx gy _ _ < <(e2e_geometry)
# A point of the gadget that openbox left on the screen.
px=$((gx < 0 ? 2 : (gx > screen_w - 64 ? screen_w - 3 : gx + 32)))
py=$((gy < 0 ? 2 : (gy > screen_h - 64 ? screen_h - 3 : gy + 32)))
e2e_click "$px" "$py"
tray_wait_settings 3 Left="$gx" Top="$gy"
e2e_check_eq "openbox: a click saves where openbox put the window" "$gx $gy" "$(tray_setting Left) $(tray_setting Top)"
e2e_drag "$px" "$py" 532 332
expected="$((532 - (px - gx))) $((332 - (py - gy)))"
gadget_at() { [[ "$(e2e_geometry)" == "$1 64 64" ]]; }
gadget_at_device() { [[ "$(e2e_geometry)" == "$1 128 128" ]]; }
e2e_wait_until 3 gadget_at "$expected"
e2e_check_eq "openbox: a drag from there keeps the grabbed point under the pointer" "$expected 64 64" "$(e2e_geometry)"
tray_wait_settings 3 Left="${expected% *}" Top="${expected#* }"
e2e_check_eq "openbox: and is saved" "$expected" "$(tray_setting Left) $(tray_setting Top)"
e2e_stop_gadget

# Scaled by 2, the window manager and the X server count device pixels; the
# settings file keeps logical ones.
printf '[Config]\nLeft=100\nTop=120\n' >"$E2E_SETTINGS_FILE"
QT_SCALE_FACTOR=2 e2e_start_gadget || e2e_die "openbox: the scaled gadget did not show its window"
e2e_check_eq "scaled by 2: the window in device pixels" "200 240 128 128" "$(e2e_geometry)"
e2e_drag 264 304 464 404
e2e_wait_until 3 gadget_at_device "400 340"
tray_wait_settings 3 Left=200 Top=170
e2e_check_eq "scaled by 2: a drag of 200,100 device pixels saves 100,50 logical ones further" "200 170" \
  "$(tray_setting Left) $(tray_setting Top)"

e2e_finish
