#!/usr/bin/env bash
# trashlet.exe unpacked into a folder that takes no new file, as
# C:\Program Files\Trashlet is for a user (made so here with chattr +i on the
# Unix side: Wine keeps no Windows access rights, and root passes permission
# bits), under Wine on a virtual display:
#   settings_location.sh TRASHLET.EXE DLL_FOLDER
# Start-up writes nothing; the first click creates
# %APPDATA%\Trashlet\trashlet.ini and nothing beside the program, with no
# error box. A trashlet.ini already beside the program is read and kept
# there: a click then reports that it cannot be written when the file is
# protected too, and saves into it in place when it is not; nothing goes to
# %APPDATA%.
set -euo pipefail
exe=$1 dlls=$2
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")/../.." && pwd)
[[ -d $WINEPREFIX/drive_c ]] || "$here/scripts/windows/make-wine-prefix" "$WINEPREFIX"
command -v chattr >/dev/null || { echo "SKIP: no chattr"; exit 77; }

app=$WINEPREFIX/drive_c/Program\ Files/Trashlet
roaming=$(find "$WINEPREFIX/drive_c/users" -mindepth 3 -maxdepth 3 -path '*/AppData/Roaming' -not -path '*/Public/*' | head -1)
[[ -n $roaming ]] || { echo "FAIL: no AppData\\Roaming in the prefix" >&2; exit 1; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  chattr -i "$app" "$app/trashlet.ini" 2>/dev/null || true
  # Other tests look for the only settings file in the prefix.
  rm -rf "$app" "$roaming/Trashlet"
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

chattr -i "$app" "$app/trashlet.ini" 2>/dev/null || true
rm -rf "$app" "$roaming/Trashlet"
mkdir -p "$app"
cp -r "$dlls/." "$app/"
cp "$exe" "$app/trashlet.exe"
listing=$(ls -A "$app")
chattr +i "$app" 2>/dev/null || { echo "SKIP: no immutable attribute on $app (needs root and ext4)"; exit 77; }
touch "$app/probe" 2>/dev/null && fail "chattr +i did not stop writes"

gadget=
start() {  # starts the program and waits for its window
  wine 'C:\Program Files\Trashlet\trashlet.exe' >/dev/null 2>&1 &
  pids+=($!)
  gadget=
  for _ in $(seq 100); do
    gadget=$(xdotool search --name '^Form1' 2>/dev/null | head -1) && [[ -n $gadget ]] && break
    sleep 0.2
  done
  [[ -n $gadget ]] || fail "no gadget window"
}
stop() {
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
  for _ in $(seq 50); do xdotool search --name '^Form1' >/dev/null 2>&1 || return 0; sleep 0.1; done
  fail "the gadget did not end"
}
position() { xwininfo -id "$gadget" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x" "y}'; }
error_box() { xdotool search --onlyvisible --name '^Trashlet$' 2>/dev/null | head -1; }

# No file anywhere: the gadget starts at 0,0 and writes nothing until a click.
start
sleep 1
[[ ! -e $roaming/Trashlet ]] || fail "start-up wrote to %APPDATA%"
# (Below the strip of Wine's own tray window, which shows the tray icon.)
read -r x y <<<"$(position)"
xdotool mousemove $((x + 40)) $((y + 56)) click 1
for _ in $(seq 50); do [[ -f $roaming/Trashlet/trashlet.ini ]] && break; sleep 0.1; done
[[ -f $roaming/Trashlet/trashlet.ini ]] || fail "the click saved nothing to %APPDATA%\\Trashlet\\trashlet.ini"
grep -q $'^Interval=5000\r$' "$roaming/Trashlet/trashlet.ini" || fail "not the settings: $(cat "$roaming/Trashlet/trashlet.ini")"
[[ $(ls -A "$app") == "$listing" ]] || fail "something was written beside the program: $(ls -A "$app")"
sleep 0.5
[[ -z $(error_box) ]] || fail "an error box appeared"
stop

# A file beside the program wins: it is read, and a save to it (a file the
# user cannot write either, as one an installer left there) is refused.
rm -rf "$roaming/Trashlet"
chattr -i "$app"
printf '[Config]\r\nLeft=200\r\nTop=150\r\nTrayIcon=0\r\n' >"$app/trashlet.ini"
chattr +i "$app/trashlet.ini" "$app"
start
for _ in $(seq 50); do [[ $(position) == "200 150" ]] && break; sleep 0.1; done
[[ $(position) == "200 150" ]] || fail "the file beside the program was not read (window at $(position))"
xdotool mousemove 240 190 click 1
box=
for _ in $(seq 50); do box=$(error_box) && [[ -n $box ]] && break; sleep 0.1; done
[[ -n $box ]] || fail "no error box for the refused save"
[[ ! -e $roaming/Trashlet ]] || fail "the refused save went to %APPDATA% instead"
stop

# The same file, which the user may write, in the same folder: a click saves
# into it where it is, as the private-profile functions write.
chattr -i "$app/trashlet.ini" "$app"
printf '[Config]\r\nLeft=200\r\nTop=150\r\nTrayIcon=0\r\n' >"$app/trashlet.ini"
listing=$(ls -A "$app")
chattr +i "$app"
start
for _ in $(seq 50); do [[ $(position) == "200 150" ]] && break; sleep 0.1; done
xdotool mousemove 240 190 click 1
for _ in $(seq 50); do grep -q $'^Interval=5000\r$' "$app/trashlet.ini" && break; sleep 0.1; done
grep -q $'^Interval=5000\r$' "$app/trashlet.ini" || fail "the click did not save into the file beside the program"
[[ $(ls -A "$app") == "$listing" ]] || fail "something else was written beside the program: $(ls -A "$app")"
[[ ! -e $roaming/Trashlet ]] || fail "the save went to %APPDATA% instead"
sleep 0.5
[[ -z $(error_box) ]] || fail "an error box appeared"
stop
echo PASS
