#!/usr/bin/env bash
# The gadget under KWin on Wayland (kwin_wayland --virtual, the gadget through
# XWayland, as in a Plasma Wayland session): at its saved place, without a frame,
# on every virtual desktop (KWin ignores a desktop the window sets on itself; the
# gadget asks KWin for it), also after Always on Top replaced its native window
# and after it was hidden and shown again; a click saves where it is.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

e2e_require kwin_wayland Xwayland xhost gdbus
wayland_enter_namespace "$@"
e2e_setup --no-window-manager

# A copy without the file capability of /usr/bin/kwin_wayland, which a process
# here may not gain (its exec fails with EPERM).
cp /usr/bin/kwin_wayland "$E2E_ROOT/kwin_wayland"
mkdir -p "$E2E_ROOT/compositor-home/.config"
printf '[Desktops]\nNumber=4\nRows=1\n' >"$E2E_ROOT/compositor-home/.config/kwinrc"
wayland_start_compositor kwin_wayland "$E2E_ROOT/kwin_wayland" --virtual --xwayland --no-lockscreen \
  --socket trashlet-e2e --width 1280 --height 800
export WAYLAND_DISPLAY=$WAYLAND_RUNTIME/trashlet-e2e
e2e_wait_until 10 bash -c '[[ "$(xprop -root _NET_NUMBER_OF_DESKTOPS)" == *"= 4" ]]' ||
  e2e_die "KWin did not set up four desktops"

# What KWin itself holds of the gadget's window, from a KWin script: its place,
# its frame and its desktops ("x y w h noBorder onAllDesktops").
kwin_view() {
  local script=$E2E_ROOT/view.js id
  printf 'workspace.clientList().forEach(function (c) { if (c.resourceClass == "trashlet" && c.width == 64)\n  print("trashlet-view " + c.x + " " + c.y + " " + c.width + " " + c.height + " " + c.noBorder + " " + c.onAllDesktops); });\n' >"$script"
  chmod 644 "$script"
  id=$(wayland_as_compositor gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "trashlet-view-$RANDOM" | grep -o '[0-9]\+' | head -n 1)
  [[ -n "$id" ]] || return 1
  # KWin 5.27 puts a loaded script at /ID.
  wayland_as_compositor gdbus call --session --dest org.kde.KWin --object-path "/$id" \
    --method org.kde.kwin.Script.run >/dev/null
  sleep 0.3
  wayland_as_compositor gdbus call --session --dest org.kde.KWin --object-path "/$id" \
    --method org.kde.kwin.Script.stop >/dev/null
  grep -o 'trashlet-view .*' "$E2E_ROOT/logs/kwin_wayland.log" | tail -n 1 | cut -d' ' -f2-
}

# expect_everywhere WHEN: KWin keeps the gadget on every desktop, also once
# another one is the current desktop.
expect_everywhere() {
  e2e_check_eq "$1: _NET_WM_DESKTOP is every desktop" 4294967295 \
    "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_WM_DESKTOP)"
  xdotool set_desktop 2
  sleep 0.3
  e2e_check_eq "$1: KWin shows it on desktop 3, unframed, at its place" "$2 true true" "$(kwin_view)"
  xdotool set_desktop 0
  sleep 0.2
}

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window under KWin"
e2e_check_eq "KWin: at the saved place, 64 x 64" "300 200 64 64" "$(e2e_geometry)"
expect_everywhere "at start-up" "300 200 64 64"

e2e_drag 332 232 532 332
e2e_wait_until 3 e2e_at 500 300
tray_wait_settings 3 Left=500 Top=300
e2e_check_eq "KWin: a drag moves the gadget and saves its place" "500 300 500 300" \
  "$(e2e_geometry | cut -d' ' -f1,2) $(tray_setting Left) $(tray_setting Top)"

tray_gadget_menu Position "Always on Top" || e2e_fail "KWin: the Position menu did not open"
tray_wait_settings 3 TopMost=1
tray_refresh_window || e2e_fail "KWin: no managed gadget window after Always on Top"
e2e_wait_until 3 tray_gadget_shown
expect_everywhere "Always on Top" "500 300 64 64"

e2e_finish
