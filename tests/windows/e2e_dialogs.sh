#!/usr/bin/env bash
# The gadget's dialogs under Wine, opened from its menu with the mouse: each
# window's title is its caption alone (no " - Trashlet" after it), it is
# owned by the gadget and has no WS_EX_APPWINDOW (so no taskbar button of its
# own); the colour dialog is the system's ("Color", a dialog box), and so is
# the picture dialog ("Open", with its preview), which leaves the registry as
# it was; the standard error box is the system's message box, a dialog box too.
#   e2e_dialogs.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE FRAME_GRABBER
source "$(dirname "$0")/e2e_lib.sh"
wine_e2e_setup TrashletDialogs "$1" "$2" "$3" "$4"
left=100 top=120
printf '[Config]\r\nLeft=%d\r\nTop=%d\r\nTrayIcon=0\r\n' "$left" "$top" >trashlet.ini
wine_e2e_start_gadget "$left" "$top"
sleep 0.5

# The menu opens at the pointer; its entries lie at these offsets from there
# (the Config submenu opens beside it).
x=$((left + 32)) y=$((top + 32))
# choose DX DY [SUB_DX SUB_DY]: opens the menu and clicks the entry at DX,DY,
# or opens the submenu there and clicks the entry at SUB_DX,SUB_DY.
choose_once() {
  xdotool mousemove "$x" "$y" click 3
  sleep 1.2
  xdotool mousemove $((x + $1)) $((y + $2))
  sleep 0.8
  if (($# == 4)); then
    xdotool mousemove $((x + $3)) $((y + $4))
    sleep 0.5
  fi
  xdotool click 1
}
choose() {
  local try
  # A menu that missed the click (it opened late) is tried again.
  for try in 1 2 3; do
    choose_once "$@"
    wait_until 5 has_dialog && return
    echo "the menu brought no dialog (try $try): $(gadget_windows | tr '\t\n' ' ;')" >&2
    xdotool key Escape key Escape
    sleep 0.5
  done
}
config=(68 111)

# The gadget's windows but itself: "HANDLE CLASS OWNER EXSTYLE FOREGROUND TITLE".
dialogs() { gadget_windows | awk -F'\t' '$6 != "Form1" && $6 != ""'; }
has_dialog() { [[ -n $(dialogs) ]]; }
no_dialog() { [[ -z $(dialogs) ]]; }

# check CAPTION CLASS: the one dialog open is CAPTION, of window class CLASS
# (a pattern), and the gadget's.
check() {
  local caption=$1 class=$2 line handle kind owner exstyle
  wait_until 10 has_dialog || fail "$caption did not open"
  line=$(dialogs | head -n 1)
  IFS=$'\t' read -r handle kind owner exstyle _ title <<<"$line"
  [[ $title == "$caption" ]] || fail "the title is \"$title\", not \"$caption\" ($(dialogs | tr '\t\n' ' ;'))"
  # shellcheck disable=SC2053
  [[ $kind == $class ]] || fail "$caption is a $kind window, not $class"
  [[ $owner == Form1 ]] || fail "$caption is owned by \"$owner\", not by the gadget"
  (((0x$exstyle & 0x40000) == 0)) || fail "$caption has WS_EX_APPWINDOW: a taskbar button of its own"
  pass "$caption: its caption alone, owned by the gadget ($kind)"
}

# keys CAPTION KEY...: real key presses into the dialog CAPTION (without a
# window manager the X focus does not follow Wine's activation: give it).
keys() {
  local caption=$1 window
  shift
  window=$(xdotool search --name "^$caption\$" | head -n 1)
  [[ -n $window ]] || fail "no X window named $caption"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.2
  xdotool "$@"
}

choose 48 133  # About
check About 'Qt*'
keys About key Return
wait_until 5 no_dialog || fail "About did not close"

choose "${config[@]}" 218 243  # Config > Interval...
check Interval 'Qt*'
keys Interval key Escape
wait_until 5 no_dialog || fail "Interval did not close"

choose "${config[@]}" 218 265  # Config > Objects...
check Objects 'Qt*'
keys Objects key Escape
wait_until 5 no_dialog || fail "Objects did not close"

choose "${config[@]}" 218 199  # Config > Color1...
check Color '#32770'
desktop_tool answer trashlet.exe 2 1000 >/dev/null  # its Cancel button
wait_until 5 no_dialog || fail "Color did not close"

# The registry as text, without the export's header line, and without what
# the system's shell and its open dialog keep for every program under Explorer
# (the dialog's lists of last folders, the view's options, made on first use),
# which Windows writes too: the rest must stay as it was.
user_registry() {
  wine regedit /e "$1" 'HKEY_CURRENT_USER' >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$1" | tail -n +2 |
    awk '/^\[/ { system_shell = index($0, "\\CurrentVersion\\Explorer") > 0 } !system_shell'
}
user_registry "$WINE_E2E_DIR/before.reg" >"$WINE_E2E_DIR/before.txt"
choose "${config[@]}" 218 177  # Config > Tile Picture...
check Open '#32770'
desktop_tool answer trashlet.exe 2 1000 >/dev/null  # its Cancel button
wait_until 5 no_dialog || fail "the picture dialog did not close"
user_registry "$WINE_E2E_DIR/after.reg" >"$WINE_E2E_DIR/after.txt"
diff "$WINE_E2E_DIR/before.txt" "$WINE_E2E_DIR/after.txt" >&2 || fail "the picture dialog changed the registry"
pass "the picture dialog left the registry as it was"

# An interval too large for the timer: the standard error box.
choose "${config[@]}" 218 243
wait_until 10 has_dialog || fail "Interval did not open again"
keys Interval type --delay 40 99999999999
keys Interval key Return
wait_until 5 no_dialog || true
check Trashlet '#32770'  # the system's message box
keys Trashlet key Return
wait_until 5 no_dialog || fail "the error box did not close"
