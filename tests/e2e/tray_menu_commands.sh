#!/usr/bin/env bash
# Commands chosen from the tray icon's own menu (tint2, XEmbed) run after the
# icon's press was handled: About, Tile Picture, Empty Trashlet with its
# animation and Config > Trayicon leave the program running, with the gadget
# shown and with it hidden.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
e2e_require trash-put trash-list

e2e_setup
e2e_start_tray

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
echo kept >"$E2E_ROOT/item.txt"
trash-put "$E2E_ROOT/item.txt"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 tray__has_icon || e2e_die "no tray icon of the gadget in tint2"

tray_icon_menu About || e2e_fail "the icon's menu did not open for About"
e2e_check "About from the icon's menu shows the box, Return closes it" tray_answer_dialog About Return
e2e_check "the program runs on after About" tray_gadget_alive

tray_icon_menu Config "Tile Picture..." || e2e_fail "the icon's menu did not open for Tile Picture"
e2e_check "Tile Picture from the icon's menu opens the dialog, Escape closes it" \
  tray_answer_dialog "Open" Escape
e2e_check "the program runs on after Tile Picture" tray_gadget_alive

tray_icon_menu "Empty Trashlet" || e2e_fail "the icon's menu did not open for Empty Trashlet"
e2e_check "Empty Trashlet asks first; Return confirms" tray_answer_dialog "Empty Trash" Return
sleep 1.6  # the animation's twelve steps
e2e_check "the program runs on after emptying with the animation" tray_gadget_alive
e2e_check_empty "the trash is empty" "$(trash-list 2>/dev/null)"

tray_icon_menu Config Trayicon || e2e_fail "the icon's menu did not open for Trayicon off"
e2e_check "Trayicon off from the icon's own menu removes it" e2e_wait_until 3 tray__no_icon
sleep 0.5
e2e_check "the program runs on after Trayicon off from the icon's menu" tray_gadget_alive
e2e_check_eq "Trayicon off is saved" "0" "$(tray_setting TrayIcon)"
tray_gadget_menu Config Trayicon || e2e_fail "the gadget's menu did not open for Trayicon on"
e2e_check "Trayicon on adds the icon back" e2e_wait_until 3 tray__has_icon

# With the gadget hidden, turning the icon off from its own menu leaves the
# program running with neither window nor icon; a second start ends at once.
read -r ix iy < <(tray_icon_centre)
e2e_click "$ix" "$iy"
e2e_wait_until 3 tray_gadget_hidden || e2e_fail "the click on the icon did not hide the gadget"
tray_icon_menu Config Trayicon || e2e_fail "the icon's menu did not open for Trayicon off while hidden"
e2e_check "hidden: Trayicon off removes the icon" e2e_wait_until 3 tray__no_icon
sleep 0.5
e2e_check "hidden: the program runs on with neither window nor icon" tray_gadget_alive
e2e_check "hidden: the gadget stays hidden" tray_gadget_hidden
timeout 5 "$E2E_GADGET_EXE" >/dev/null 2>&1
e2e_check_eq "a second start ends at once with status 0" "0" "$?"

e2e_finish
