#!/usr/bin/env bash
# The notification-area icon of trashlet.exe under Wine, docked in tint2 as a
# real XEmbed tray host (Wine's desktop process embeds it there):
#   e2e_tray.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE
# A left click on the icon hides the gadget and the next one shows it again at
# its place; a right click opens the gadget's menu, also while the gadget is
# hidden, and Escape closes it without changing the gadget; a second start
# while it is hidden shows it again; Exit chosen from the icon's menu ends the
# program with status 0.
source "$(dirname "$0")/e2e_lib.sh"
for tool in tint2 openbox; do command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }; done
wine_e2e_setup TrashletTray "$1" "$2" "$3" "$4"

# The tray host first: Wine docks an icon in the tray that is there when the
# icon is added. tint2 waits 15 s for a window manager's desktop properties
# before it shows its panel: openbox gives them at once. (Wine's windows that
# matter here, the gadget and its menu, are override-redirect: openbox
# manages none of them.)
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent  # no bus daemon of their own
window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! window_manager; then
  openbox --config-file /dev/null >/dev/null 2>&1 &
  wine_e2e_pids+=($!)
  # tint2 looks for the properties once it runs: they must be there first.
  wait_until 5 window_manager || fail "openbox did not start"
fi
config=$(mktemp)
cp /etc/xdg/tint2/tint2rc "$config"
tint2 -c "$config" >/dev/null 2>&1 &
wine_e2e_pids+=($!)
panel=
# (By its class: a walk of the whole window tree fails whenever one of Wine's
# windows goes away during it.)
has_panel() { panel=$(xdotool search --classname '^tint2$' 2>/dev/null | head -1) && [[ -n $panel ]]; }
wait_until 10 has_panel || fail "tint2 showed no panel"
rm -f "$config"

printf '[Config]\r\nLeft=300\r\nTop=200\r\nTrayIcon=1\r\n' >trashlet.ini
wine_e2e_start_gadget 300 200
gadget=$GADGET_WINDOW
# The icon: the window that Wine's desktop process (explorer.exe) embeds in
# the panel; its centre in screen coordinates.
icon_centre() {
  xwininfo -id "$panel" -tree | awk '/\("explorer.exe" "explorer.exe"\)/ {
    split($(NF - 1), size, "x"); split($NF, at, "+"); print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }'
}
centre=
docked() { centre=$(icon_centre) && [[ -n $centre ]]; }
wait_until 5 docked || fail "no tray icon in tint2"
read -r ix iy <<<"$centre"

state() { xwininfo -id "$gadget" | awk '/Map State/ { print $3 }'; }
geometry() { xwininfo -id "$gadget" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x","y" "w"x"h}'; }
# A click on the icon: the pointer rests on it first (Wine takes a press that
# comes with the move into the icon for no click).
click_icon() {
  xdotool mousemove "$ix" "$iy"
  sleep 0.3
  xdotool click "$1"
}
# expect WHAT STATE: the gadget reaches STATE and keeps it a moment (a second
# toggle from one click would undo it).
expect() {
  is() { [[ $(state) == "$1" ]]; }
  wait_until 3 is "$2" || true
  sleep 0.4
  [[ $(state) == "$2" ]] || fail "$1: the gadget is $(state), not $2"
}
# The menu: a mapped override-redirect window of the program's but the gadget.
menu() {
  local window
  for window in $(xwininfo -root -children | awk '/\("trashlet.exe" "trashlet.exe"\)/ { print $1 }'); do
    [[ $((window)) == $((gadget)) ]] && continue
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' || continue
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && echo "$window" && return 0
  done
  return 0
}
open_menu() {
  click_icon 3
  has_menu() { [[ -n $(menu) ]]; }
  wait_until 3 has_menu || fail "$1: no menu after a right click on the icon"
  # Away from the menu, so that the keyboard starts from no entry.
  xdotool mousemove 100 100
  sleep 0.3
}
close_menu() {
  xdotool key Escape
  no_menu() { [[ -z $(menu) ]]; }
  wait_until 3 no_menu || fail "$1: Escape left the menu open"
}

expect "at start" IsViewable
click_icon 1
expect "a left click on the icon" IsUnMapped
click_icon 1
expect "the next left click" IsViewable
[[ $(geometry) == "300,200 64x64" ]] || fail "shown again at $(geometry), not at its place"

open_menu "gadget shown"
close_menu "gadget shown"
expect "after the menu" IsViewable
click_icon 1
expect "a left click after the menu" IsUnMapped
open_menu "gadget hidden"
close_menu "gadget hidden"
expect "after the menu while hidden" IsUnMapped

# Started again while the icon hides it: the second start ends at once with
# status 0, and the gadget shows again as the icon would show it (the icon's
# next click hides it).
timeout 30 wine "$WINE_E2E_DIR_WIN\\trashlet.exe" >/dev/null 2>&1 || fail "second start: status $?"
expect "a second start while hidden" IsViewable
[[ $(xdotool search --name '^Form1' | wc -l) == 1 ]] || fail "the second start showed a window of its own"
click_icon 1
expect "the icon's click after the second start" IsUnMapped

# Exit is the last entry: Up from no entry reaches it.
open_menu "for Exit"
xdotool key Up Return
ended() { ! kill -0 "$GADGET_PID" 2>/dev/null; }
wait_until 5 ended || fail "Exit from the icon's menu did not end the program"
status=0
wait "$GADGET_PID" || status=$?
[[ $status == 0 ]] || fail "Exit from the icon's menu: status $status"
echo PASS
