#!/usr/bin/env bash
# trashlet.exe unpacked into a folder that takes no new file, as
# C:\Program Files\Trashlet is for a user (made so here with chattr +i on the
# Unix side: Wine keeps no Windows access rights, and root passes permission
# bits), under Wine:
#   e2e_settings_location.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE
# Start-up writes nothing; the first click creates
# %APPDATA%\Trashlet\trashlet.ini and nothing beside the program, with no
# error box. A trashlet.ini already beside the program is read and kept
# there: a click then reports that it cannot be written when the file is
# protected too, and saves into it in place when it is not; nothing goes to
# %APPDATA%.
source "$(dirname "$0")/e2e_lib.sh"
command -v chattr >/dev/null || { echo "SKIP: no chattr"; exit 77; }
roaming=$(find "$WINEPREFIX/drive_c/users" -mindepth 3 -maxdepth 3 -path '*/AppData/Roaming' -not -path '*/Public/*' |
  head -1)
[[ -n $roaming ]] || fail "no AppData\\Roaming in the prefix"
rm -rf "$roaming/Trashlet"
wine_e2e_setup "Program Files/Trashlet" "$1" "$2" "$3" "$4"
app=$WINE_E2E_DIR
# The folder and the file lose their protection before the folder goes.
trap 'chattr -i "$app" "$app/trashlet.ini" 2>/dev/null; rm -rf "$roaming/Trashlet"; wine_e2e_cleanup' EXIT
listing=$(ls -A "$app")
chattr +i "$app" 2>/dev/null || { echo "SKIP: no immutable attribute on $app (needs root and ext4)"; exit 77; }
touch "$app/probe" 2>/dev/null && fail "chattr +i did not stop writes"

stop_gadget() {
  kill "$GADGET_PID" 2>/dev/null || true
  wait "$GADGET_PID" 2>/dev/null || true
  gone() { ! xdotool search --name '^Form1' >/dev/null 2>&1; }
  wait_until 5 gone || fail "the gadget did not end"
}
# The error box: the system's message box (a dialog box) titled as the
# program and owned by the gadget.
error_box() { gadget_windows | awk -F'\t' '$2 == "#32770" && $3 == "Form1" && $6 == "Trashlet"'; }
has_error_box() { [[ -n $(error_box) ]]; }
no_error_box() { [[ -z $(error_box) ]]; }

# No file anywhere: the gadget starts at 0,0 and writes nothing until a click
# (below the strip of Wine's own tray window, which shows the tray icon).
wine_e2e_start_gadget 0 0
sleep 1
[[ ! -e $roaming/Trashlet ]] || fail "start-up wrote to %APPDATA%"
xdotool mousemove 40 56
sleep 0.2
xdotool click 1
saved() { [[ -f $roaming/Trashlet/trashlet.ini ]]; }
wait_until 5 saved || fail "the click saved nothing to %APPDATA%\\Trashlet\\trashlet.ini"
grep -q $'^Interval=5000\r$' "$roaming/Trashlet/trashlet.ini" || fail "not the settings: $(cat "$roaming/Trashlet/trashlet.ini")"
[[ $(ls -A "$app") == "$listing" ]] || fail "something was written beside the program: $(ls -A "$app")"
sleep 0.5
has_error_box && fail "an error box appeared: $(error_box)"
pass "a folder that takes no new file: the settings go to %APPDATA%\\Trashlet\\trashlet.ini"
stop_gadget

# A file beside the program wins: it is read, and a save to it (a file the
# user cannot write either, as one an installer left there) is refused.
rm -rf "$roaming/Trashlet"
chattr -i "$app"
printf '[Config]\r\nLeft=200\r\nTop=150\r\nTrayIcon=0\r\n' >"$app/trashlet.ini"
chattr +i "$app/trashlet.ini" "$app"
wine_e2e_start_gadget 200 150
xdotool mousemove 240 190
sleep 0.2
xdotool click 1
wait_until 5 has_error_box || fail "no error box for the refused save"
desktop_tool answer trashlet.exe 1 1000 >/dev/null || fail "the error box took no OK"
wait_until 5 no_error_box || fail "the error box did not close on OK"
[[ ! -e $roaming/Trashlet ]] || fail "the refused save went to %APPDATA% instead"
pass "a trashlet.ini beside the program is read and kept there; its refused save shows the error box"
stop_gadget

# The same file, which the user may write, in the same folder: a click saves
# into it where it is, as the private-profile functions write.
chattr -i "$app/trashlet.ini" "$app"
printf '[Config]\r\nLeft=200\r\nTop=150\r\nTrayIcon=0\r\n' >"$app/trashlet.ini"
listing=$(ls -A "$app")
chattr +i "$app"
wine_e2e_start_gadget 200 150
xdotool mousemove 240 190
sleep 0.2
xdotool click 1
saved_beside() { grep -q $'^Interval=5000\r$' "$app/trashlet.ini"; }
wait_until 5 saved_beside || fail "the click did not save into the file beside the program"
[[ $(ls -A "$app") == "$listing" ]] || fail "something else was written beside the program: $(ls -A "$app")"
[[ ! -e $roaming/Trashlet ]] || fail "the save went to %APPDATA% instead"
sleep 0.5
has_error_box && fail "an error box appeared: $(error_box)"
pass "a writable trashlet.ini in a folder that takes no new file is saved in place"
stop_gadget
echo PASS
