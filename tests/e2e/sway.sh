#!/usr/bin/env bash
# The gadget under sway (a wlroots compositor, headless backend), through
# XWayland: sway would frame every X11 window it manages, widen it to its
# minimum floating size, centre it and keep it on one workspace, so under a
# wlroots window manager the gadget bypasses it. It opens at its saved place,
# 64 x 64 without a frame or strip, shows on every workspace, moves by drag and
# saves where it is; its menu works. sway's own screenshots (grim) show what is
# on the output. The tray icon is an item of swaybar's tray; the headless
# backend has no pointer to click it with, so the test calls what swaybar's
# default bindings call: Activate for the left button, ContextMenu for the right
# (swaybar draws no menus of its own).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"

e2e_require sway swaymsg swaybar grim Xwayland xhost gdbus
wayland_enter_namespace "$@"
e2e_setup --no-window-manager

mkdir -p "$E2E_ROOT/compositor-home/.config/sway"
cat >"$E2E_ROOT/compositor-home/.config/sway/config" <<'CONF'
xwayland enable
output HEADLESS-1 resolution 1280x800 position 0 0 bg #404040 solid_color
# The bar is started by the test, on the session bus the gadget uses.
bar {
  id trashlet-bar
  swaybar_command true
  position top
  tray_output *
}
CONF
WAYLAND_EXTRA_ENV=(WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman)
wayland_start_compositor sway sway
export WAYLAND_DISPLAY=$WAYLAND_RUNTIME/wayland-1
sway_ipc() {
  WAYLAND_EXTRA_ENV+=(SWAYSOCK="$(ls "$WAYLAND_RUNTIME"/sway-ipc.*.sock | head -n 1)" WAYLAND_DISPLAY=wayland-1)
  wayland_as_compositor "$@"
}
# shot FILE: what sway shows on its output.
shot() { sway_ipc grim "$WAYLAND_HOME/shot.png" && mv "$WAYLAND_HOME/shot.png" "$1"; }
wm_check=$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o '0x[0-9a-f]*')
e2e_check_eq "sway's XWayland window manager names itself" '"wlroots wm"' \
  "$(e2e_window_property "$wm_check" _NET_WM_NAME)"

# swaybar, as root on the test's session bus: its tray is the
# StatusNotifierWatcher there.
e2e__start swaybar env SWAYSOCK="$(ls "$WAYLAND_RUNTIME"/sway-ipc.*.sock | head -n 1)" swaybar -b trashlet-bar
E2E_PEER_PIDS+=("$E2E_LAST_PID")
e2e_wait_until 10 xfce__watcher_runs || e2e_die "swaybar registered no StatusNotifierWatcher"

# The gadget's window: sway keeps no client list of override-redirect windows.
gadget_window() { xwininfo -root -tree 2>/dev/null | awk '/\("trashlet" "Trashlet"\)  64x64/ { print $1; exit }'; }
gadget_window_shows() { [[ -n "$(gadget_window)" ]] && tray_gadget_shown; }
printf '[Config]\nLeft=400\nTop=300\n' >"$E2E_SETTINGS_FILE"
cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"
e2e__start gadget "$E2E_GADGET_EXE"
E2E_GADGET_PID=$E2E_LAST_PID
E2E_GADGET_WINDOW=""
e2e_wait_until 15 bash -c '[[ -n "$(xwininfo -root -tree | grep "\"trashlet\" \"Trashlet\")  64x64")" ]]' ||
  e2e_die "no gadget window under sway"
E2E_GADGET_WINDOW=$(gadget_window)
e2e_wait_until 5 tray_gadget_shown || e2e_die "the gadget is not shown under sway"
e2e_check_eq "sway: at the saved place, 64 x 64" "400 300 64 64" "$(e2e_geometry)"
e2e_check "sway: left where it asks (override-redirect)" \
  grep -q 'Override Redirect State: yes' <<<"$(xwininfo -id "$E2E_GADGET_WINDOW")"
sleep 0.5

# seen FILE X Y: the output at X,Y shows the gadget (the tile's middle, not the
# background), and just right of and below it shows the background (no frame,
# no strip).
background=64,64,64
seen() {
  local file=$1 x=$2 y=$3
  [[ "$(e2e_pixel $((x + 32)) $((y + 32)) "$file")" != "$background" ]] &&
    [[ "$(e2e_pixel $((x + 64)) $((y + 32)) "$file")" == "$background" ]] &&
    [[ "$(e2e_pixel $((x + 75)) $((y + 32)) "$file")" == "$background" ]] &&
    [[ "$(e2e_pixel $((x + 32)) $((y + 64)) "$file")" == "$background" ]] &&
    [[ "$(e2e_pixel $((x - 1)) $((y + 32)) "$file")" == "$background" ]]
}
shot "$E2E_ROOT/ws1.png"
e2e_check "sway: shown at 400,300 with no frame or strip" seen "$E2E_ROOT/ws1.png" 400 300
sway_ipc swaymsg workspace 2 >/dev/null
sleep 0.3
shot "$E2E_ROOT/ws2.png"
e2e_check "sway: shown on workspace 2 too" seen "$E2E_ROOT/ws2.png" 400 300
sway_ipc swaymsg workspace 1 >/dev/null

# A drag (through XWayland's own input) moves it and saves where it is.
e2e_drag 432 332 632 432
e2e_wait_until 3 e2e_at 600 400
tray_wait_settings 3 Left=600 Top=400
e2e_check_eq "sway: a drag moves the gadget and saves where it is" "600 400 64 64 600 400" \
  "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"
shot "$E2E_ROOT/moved.png"
e2e_check "sway: the output shows it at its new place" seen "$E2E_ROOT/moved.png" 600 400

# The menu (Position > Default: the screen's bottom right corner, saved).
menus() {
  local window
  for window in $(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*'); do
    ((window == E2E_GADGET_WINDOW)) && continue
    [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] || continue
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' && echo "$window"
  done
  return 0
}
menu_open() { [[ -n "$(menus)" ]]; }
e2e_click 632 432 3
if e2e_wait_until 3 menu_open; then
  e2e_pass "sway: a right click opens the gadget's menu"
  e2e_move 100 100
  sleep 0.2
  xdotool key --delay 120 Up Up Up Up Right Down Down Return
  e2e_wait_until 3 e2e_at 1216 736
  tray_wait_settings 3 Left=1216 Top=736
  e2e_check_eq "sway: Position > Default puts it into the corner and saves" "1216 736 64 64 1216 736" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"
else
  e2e_fail "sway: a right click opens the gadget's menu"
fi
# The tray: swaybar's left button (Activate) hides and shows the gadget, its right
# button (ContextMenu) opens the gadget's menu.
e2e_check "sway: the gadget's item is in swaybar's tray" e2e_wait_until 5 xfce__has_item
item_call() {
  gdbus call --session --dest "$(xfce_item_service)" --object-path /StatusNotifierItem \
    --method "org.kde.StatusNotifierItem.$1" 1200 10 >/dev/null
}
item_call Activate
e2e_check "sway: the tray's left button hides the gadget" e2e_wait_until 3 tray_gadget_hidden
item_call Activate
e2e_check "sway: and shows it again" e2e_wait_until 3 tray_gadget_shown
e2e_move 1000 100
item_call ContextMenu
e2e_check "sway: the tray's right button opens the gadget's menu" e2e_wait_until 3 menu_open
shot "$E2E_ROOT/menu.png"
xdotool key Escape

# The same session without an X display (sway with "xwayland disable"): a message
# naming what is missing, and status 1, even beside the running copy (the display
# is asked before the lock).
output=$(env -u DISPLAY "$E2E_GADGET_EXE" 2>&1)
status=$?
e2e_check_eq "sway without XWayland: the gadget ends with status 1" 1 "$status"
e2e_check "sway without XWayland: and says that XWayland is missing" grep -q "has no XWayland" <<<"$output"

[[ -n "${E2E_KEEP_SHOTS:-}" ]] && cp "$E2E_ROOT/ws2.png" "$E2E_ROOT/menu.png" "$E2E_KEEP_SHOTS/"

e2e_finish
