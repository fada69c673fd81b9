#!/usr/bin/env bash
# The tray icon on a StatusNotifierItem host: xfce4-panel's systray plugin on a
# private session bus. The gadget's menu reaches the panel over DBusMenu with its
# entries, submenus, check marks, enabled state and glyphs; an entry chosen from
# the menu the panel draws runs as from the gadget (also Config > Trayicon, which
# removes the item whose menu it came from); a left click toggles the gadget.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
e2e_require trash-put

e2e_setup
xfce_start_panel

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 xfce__has_item || e2e_die "the gadget registered no StatusNotifierItem"

# The item's picture: no theme icon "trashlet" here (the program is not
# installed), so Qt names none and sends the program's own drawings, one for
# each of the sizes a panel uses.
item_property() {
  gdbus call --session --dest "$(xfce_item_service)" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
pixmap_sizes() { item_property IconPixmap | grep -o '([0-9]*, [0-9]*, \[' | tr -d '([,' | awk '{ printf "%sx%s ", $1, $2 }'; }
e2e_check_eq "not installed: the item names no theme icon" "(<''>,)" "$(item_property IconName)"
e2e_check_eq "the item carries its picture at 16, 22, 24 and 32 pixels" "16x16 22x22 24x24 32x32 " "$(pixmap_sizes)"

# What the panel reads: entries with their check marks, enabled state and glyphs.
e2e_wait_until 5 xfce_menu_layout || e2e_fail "the item exports no menu"
layout=$(xfce_menu_layout)
for label in "Empty Trashlet" Open "Clear Recent-Docs" Position "Always on Top" Lock Default Config \
  "Auto Update" Animation Trayicon "Tile Picture..." "Color1..." "Color2..." "Interval..." "Objects..." About Exit; do
  grep -qF "'label': <'$label'>" <<<"$layout" || e2e_fail "the menu lacks \"$label\""
done
e2e_check_eq "two separators" 2 "$(grep -o "'type': <'separator'>" <<<"$layout" | wc -l)"
e2e_check_eq "two submenus below the menu itself" 3 "$(grep -o "'children-display': <'submenu'>" <<<"$layout" | wc -l)"
e2e_check "Empty Trashlet is disabled with an empty trash" grep -qF "'enabled': <false>" <<<"$(xfce_menu_item "Empty Trashlet")"
e2e_check "Empty Trashlet has its glyph" grep -qF "'icon-data'" <<<"$(xfce_menu_item "Empty Trashlet")"
e2e_check "Trayicon shows its check mark" grep -qF "'toggle-state': <1>" <<<"$(xfce_menu_item Trayicon)"
e2e_check "Auto Update shows an empty check box" grep -qF "'toggle-state': <0>" <<<"$(xfce_menu_item "Auto Update")"
e2e_check "the hidden entry stays hidden" grep -qF "'visible': <false>" <<<"$(xfce_menu_item "アニメーション")"

# A recount that finds an item enables the empty command in the panel's menu too.
echo item >"$E2E_ROOT/item.txt"
trash-put "$E2E_ROOT/item.txt"
read -r gx gy _ _ < <(e2e_geometry)
e2e_click "$((gx + 32))" "$((gy + 32))" 2
empty_enabled() { ! grep -qF "'enabled': <false>" <<<"$(xfce_menu_item "Empty Trashlet")"; }
e2e_check "after a recount Empty Trashlet is enabled" e2e_wait_until 3 empty_enabled

# xfce_choose KEY...: right-clicks the item and types KEY... into the menu the
# panel draws; waits until it closed. Up from no selection reaches Exit first.
xfce_choose() {
  local x y
  read -r x y < <(xfce_item_centre) || return 1
  e2e_click "$x" "$y" 3
  e2e_wait_until 3 xfce__menu_open || return 1
  e2e_screenshot "$E2E_ROOT/menu.png"
  xdotool key --delay 150 "$@"
  e2e_wait_until 3 xfce__no_menu
}
# Config > Animation: Up x3 reaches Config, Right opens it at Auto Update.
e2e_check "the panel draws the gadget's menu on a right click" xfce_choose Up Up Up Right Down Return
e2e_check "Config > Animation from the panel's menu is saved" tray_wait_settings 3 Anime=0
[[ -n "${E2E_KEEP_SHOTS:-}" ]] && cp "$E2E_ROOT/menu.png" "$E2E_KEEP_SHOTS/xfce-menu.png"

read -r ix iy < <(xfce_item_centre)
e2e_click "$ix" "$iy"
e2e_check "a left click on the item hides the gadget" e2e_wait_until 3 tray_gadget_hidden
e2e_click "$ix" "$iy"
e2e_check "the next left click shows it" e2e_wait_until 3 tray_gadget_shown

# Config > Trayicon from the item's own menu removes the item; the program runs on.
xfce_choose Up Up Up Right Down Down Return || e2e_fail "the panel's menu did not open for Trayicon"
e2e_check "Trayicon off from the panel's menu removes the item" e2e_wait_until 3 xfce__no_item
sleep 0.5
e2e_check "the program runs on" tray_gadget_alive
e2e_check_eq "Trayicon off is saved" 0 "$(tray_setting TrayIcon)"
tray_gadget_menu Config Trayicon || e2e_fail "the gadget's menu did not open for Trayicon on"
e2e_check "Trayicon on registers the item again" e2e_wait_until 3 xfce__has_item
e2e_check "with its menu" e2e_wait_until 3 xfce_menu_layout
xfce_choose Up Up Up Right Return || e2e_fail "the panel's menu did not open after Trayicon on"
e2e_check "the menu of the new item works: Auto Update is saved" tray_wait_settings 3 AutoUpdate=1
e2e_stop_gadget

# Installed, the install put "trashlet" into the hicolor theme beside the program
# (<prefix>/share/icons beside <prefix>/bin; here beside app/), and the item names
# it, so that another theme can replace it.
mkdir -p "$E2E_ROOT/share/icons"
cp -r "$(dirname "$0")/../../resources/icons/hicolor" "$E2E_ROOT/share/icons/"
e2e_start_gadget || e2e_die "the gadget did not show its window with the icon theme installed"
e2e_wait_until 5 xfce__has_item || e2e_die "no StatusNotifierItem with the icon theme installed"
e2e_check_eq "installed: the item names the theme icon trashlet" "(<'trashlet'>,)" "$(item_property IconName)"
e2e_check_eq "installed: and still carries its own pictures of 16 to 32 pixels" "16x16 22x22 24x24 32x32 " "$(pixmap_sizes)"

e2e_finish
