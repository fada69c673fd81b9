#!/usr/bin/env bash
# The notification-area icon with tint2 as a real XEmbed tray host: clicks hide and
# show the gadget, a right click opens the gadget's menu (also while it is hidden),
# Config > Trayicon removes and re-adds the icon, and the tray host may go away and
# come back.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup
e2e_start_tray
tint2_pid=${E2E_PEER_PIDS[-1]}

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 tray__has_icon || e2e_die "no tray icon of the gadget in tint2"

# tray_click_icon [double]: a click (or double-click) on the middle of the icon.
tray_click_icon() {
  local x y
  read -r x y < <(tray_icon_centre) || { e2e_log "no tray icon to click"; return 1; }
  if [[ "${1:-}" == double ]]; then e2e_double_click "$x" "$y"; else e2e_click "$x" "$y"; fi
}

# expect_state WHAT STATE: the gadget reaches STATE (shown or hidden) and keeps it
# a moment (a second toggle from one click would undo it).
expect_state() {
  e2e_wait_until 3 "tray_gadget_$2"
  sleep 0.4
  e2e_check "$1: the gadget is $2" "tray_gadget_$2"
}

tray_click_icon
expect_state "first left click" hidden
tray_click_icon
expect_state "second left click" shown
e2e_check_eq "second left click: the gadget is back at its place" "300 200 64 64" "$(e2e_geometry)"

tray_click_icon double
expect_state "a double-click toggles once" hidden
tray_click_icon double
expect_state "the next double-click toggles once" shown

# The click comes with the release over the icon, not with the press; a press
# released away from the icon is no click.
press_on_icon() {
  local x y
  read -r x y < <(tray_icon_centre) || return 1
  e2e_move "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.4
}
press_on_icon
e2e_check "while the left button is held on the icon, the gadget stays shown" tray_gadget_shown
xdotool mouseup 1
expect_state "the release over the icon" hidden
press_on_icon
xdotool mousemove 400 400
sleep 0.2
xdotool mouseup 1
expect_state "a press on the icon released elsewhere is no click" hidden
tray_click_icon
expect_state "a click after it" shown

# The right press opens the gadget's menu while the gadget is hidden; Escape
# closes it and the gadget stays hidden.
tray_click_icon
e2e_wait_until 3 tray_gadget_hidden
read -r ix iy < <(tray_icon_centre)
if tray_open_menu "$ix" "$iy"; then
  e2e_pass "a right click on the icon opens the menu while the gadget is hidden"
else
  e2e_fail "a right click on the icon opens the menu while the gadget is hidden"
fi
xdotool key Escape
e2e_wait_until 3 tray__no_popup
expect_state "after the icon's menu closed" hidden
tray_click_icon
expect_state "a click after the icon's menu" shown

# Config > Trayicon off removes the icon and on adds it back; the file follows;
# the new icon's clicks work.
tray_gadget_menu Config Trayicon || e2e_fail "the menu did not open for Trayicon off"
e2e_check "Trayicon off removes the icon" e2e_wait_until 3 tray__no_icon
e2e_check_eq "Trayicon off is saved" "0" "$(tray_setting TrayIcon)"
tray_gadget_menu Config Trayicon || e2e_fail "the menu did not open for Trayicon on"
e2e_check "Trayicon on adds the icon back" e2e_wait_until 3 tray__has_icon
e2e_check_eq "Trayicon on is saved" "1" "$(tray_setting TrayIcon)"
tray_click_icon
expect_state "a click on the re-added icon" hidden
tray_click_icon
expect_state "the next click on the re-added icon" shown

# The tray host dies and comes back: the gadget keeps running, and once the icon
# is docked again, its clicks still come with the release.
kill -KILL "$tint2_pid"
{ wait "$tint2_pid"; } 2>/dev/null
e2e__forget_pid "$tint2_pid"
sleep 0.5
e2e_check "the gadget keeps running without a tray host" e2e__alive "$E2E_GADGET_PID"
e2e_check "the gadget keeps its window without a tray host" tray_gadget_shown
e2e_start_tray
e2e_check "the gadget keeps running when the tray host is back" e2e__alive "$E2E_GADGET_PID"
if e2e_wait_until 5 tray__has_icon; then
  e2e_pass "the icon docks again in the new tray host"
  press_on_icon
  e2e_check "new tray host: the press alone does not hide the gadget" tray_gadget_shown
  xdotool mouseup 1
  expect_state "new tray host: the release over the icon" hidden
  tray_click_icon
  expect_state "new tray host: the next click" shown
else
  e2e_fail "the icon docks again in the new tray host"
fi

# Exit from the icon's menu while the gadget is hidden ends the program.
tray_click_icon
e2e_wait_until 3 tray_gadget_hidden
read -r ix iy < <(tray_icon_centre)
tray_menu_choose "$ix" "$iy" Exit || e2e_fail "the icon's menu did not open for Exit"
gadget_ended() { ! e2e__alive "$E2E_GADGET_PID"; }
if e2e_wait_until 5 gadget_ended; then
  wait "$E2E_GADGET_PID"
  e2e_check_eq "Exit from the icon's menu ends the program, status" "0" "$?"
  e2e__forget_pid "$E2E_GADGET_PID"
else
  e2e_fail "Exit from the icon's menu ends the program" "still running"
fi

# With TrayIcon=0 in the file the icon is gone after start-up; the gadget shows.
sed -i 's/^TrayIcon=.*/TrayIcon=0/' "$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window with TrayIcon=0"
sleep 1
e2e_check "TrayIcon=0: no icon after start-up" tray__no_icon
e2e_check "TrayIcon=0: the gadget shows" tray_gadget_shown
e2e_check_eq "TrayIcon=0: the setting stays" "0" "$(tray_setting TrayIcon)"
e2e_stop_gadget

# The icon comes after the gadget's first picture; a gadget placed wholly off the
# screen gets its icon too (its menu's Default brings the gadget back).
printf '[Config]\nLeft=-500\nTop=-500\nTrayIcon=1\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not start off the screen"
e2e_wait_until 5 tray__has_icon
e2e_check "a gadget off the screen has its tray icon" tray__has_icon

e2e_finish
