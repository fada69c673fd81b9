#!/usr/bin/env bash
# The notification-area icon of trashlet.exe under Wine, docked in tint2 as a
# real XEmbed tray host (Wine's desktop process embeds it there):
#   tray_e2e.sh TRASHLET.EXE DLL_FOLDER
# A left click on the icon hides the gadget and the next one shows it again at
# its place; a right click opens the gadget's menu, also while the gadget is
# hidden, and Escape closes it without changing the gadget; a second start
# while it is hidden shows it again; Exit chosen from the icon's menu ends the
# program with status 0.
set -euo pipefail
exe=$1 dlls=$2
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")/../.." && pwd)
[[ -d $WINEPREFIX/drive_c ]] || "$here/scripts/windows/make-wine-prefix" "$WINEPREFIX"
for tool in tint2 openbox; do command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }; done

pids=()
app=$WINEPREFIX/drive_c/TrashletTray
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$app"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
  exec 8< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ xvfb <&8
  pids+=("$xvfb")
  read -r number <&8
  export DISPLAY=:$number
fi

# The tray host first: Wine docks an icon in the tray that is there when the
# icon is added. tint2 waits 15 s for a window manager's desktop properties
# before it shows its panel: openbox gives them at once. (Wine's windows that
# matter here, the gadget and its menu, are override-redirect: openbox
# manages none of them.)
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent  # no bus daemon of their own
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  openbox --config-file /dev/null >/dev/null 2>&1 &
  pids+=($!)
fi
config=$(mktemp)
cp /etc/xdg/tint2/tint2rc "$config"
tint2 -c "$config" >/dev/null 2>&1 &
pids+=($!)
panel=
for _ in $(seq 100); do
  panel=$(xwininfo -root -tree | awk '/\("tint2" "Tint2"\)/ { print $1; exit }') && [[ -n $panel ]] && break
  sleep 0.1
done
rm -f "$config"
[[ -n $panel ]] || fail "tint2 showed no panel"

rm -rf "$app"
mkdir -p "$app"
cp -r "$dlls/." "$app/"
cp "$exe" "$app/trashlet.exe"
printf '[Config]\r\nLeft=300\r\nTop=200\r\nTrayIcon=1\r\n' >"$app/trashlet.ini"
(cd "$app" && exec wine 'C:\TrashletTray\trashlet.exe' >/dev/null 2>&1) &
program=$!
pids+=("$program")

gadget=
for _ in $(seq 100); do
  gadget=$(xdotool search --name '^Form1' 2>/dev/null | head -1) && [[ -n $gadget ]] && break
  sleep 0.2
done
[[ -n $gadget ]] || fail "no gadget window"
# The icon: the window that Wine's desktop process (explorer.exe) embeds in
# the panel; its centre in screen coordinates.
icon_centre() {
  xwininfo -id "$panel" -tree | awk '/\("explorer.exe" "explorer.exe"\)/ {
    split($(NF - 1), size, "x"); split($NF, at, "+"); print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }'
}
centre=
for _ in $(seq 50); do centre=$(icon_centre) && [[ -n $centre ]] && break; sleep 0.1; done
[[ -n $centre ]] || fail "no tray icon in tint2"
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
  for _ in $(seq 30); do [[ $(state) == "$2" ]] && break; sleep 0.1; done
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
  for _ in $(seq 30); do [[ -n $(menu) ]] && break; sleep 0.1; done
  [[ -n $(menu) ]] || fail "$1: no menu after a right click on the icon"
  # Away from the menu, so that the keyboard starts from no entry.
  xdotool mousemove 100 100
  sleep 0.3
}
close_menu() {
  xdotool key Escape
  for _ in $(seq 30); do [[ -z $(menu) ]] && break; sleep 0.1; done
  [[ -z $(menu) ]] || fail "$1: Escape left the menu open"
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
(cd "$app" && timeout 30 wine 'C:\TrashletTray\trashlet.exe' >/dev/null 2>&1) || fail "second start: status $?"
expect "a second start while hidden" IsViewable
[[ $(xdotool search --name '^Form1' | wc -l) == 1 ]] || fail "the second start showed a window of its own"
click_icon 1
expect "the icon's click after the second start" IsUnMapped

# Exit is the last entry: Up from no entry reaches it.
open_menu "for Exit"
xdotool key Up Return
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "Exit from the icon's menu did not end the program"
status=0
wait "$program" || status=$?
[[ $status == 0 ]] || fail "Exit from the icon's menu: status $status"
echo PASS
