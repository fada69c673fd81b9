#!/usr/bin/env bash
# trashlet.exe under Wine on a virtual display, from a folder laid out as the
# zip is, under C:\ as a user would put it:
#   e2e_smoke.sh TRASHLET.EXE BIN_TOOL.EXE DLL_FOLDER SCREENSHOT.png
# It starts once and a second start ends at once; the window is 64 x 64 at
# the saved place; items trashed through SHFileOperationA are counted (the
# empty look turns into the full one on a refresh); a click writes the
# settings file beside the exe and nowhere else; the menu opens (screenshot).
set -euo pipefail
exe=$1 tool=$2 dlls=$3 screenshot=$4
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")/../.." && pwd)
[[ -d $WINEPREFIX/drive_c ]] || "$here/scripts/windows/make-wine-prefix" "$WINEPREFIX"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
  exec 8< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ xvfb <&8
  pids+=("$xvfb")
  read -r number <&8
  export DISPLAY=:$number
fi

# The program's folder and an empty bin (Wine keeps it in the XDG trash).
app=$WINEPREFIX/drive_c/TrashletE2E
rm -rf "$app" "$XDG_DATA_HOME/Trash"
mkdir -p "$app"
cp -r "$dlls/." "$app/"
cp "$exe" "$app/trashlet.exe"
cp "$tool" "$app/bin_tool.exe"
printf '[Config]\r\nLeft=100\r\nTop=120\r\nTrayIcon=0\r\n' >"$app/trashlet.ini"
cd "$app"

wine 'C:\TrashletE2E\trashlet.exe' >/dev/null 2>&1 &
pids+=($!)
gadget=
for _ in $(seq 100); do
  gadget=$(xdotool search --name '^Form1' 2>/dev/null | head -1) && [[ -n $gadget ]] && break
  sleep 0.2
done
[[ -n $gadget ]] || fail "no gadget window"
geometry() { xwininfo -id "$gadget" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x","y" "w"x"h}'; }
# The native window exists before start-up gives it its place and size.
for _ in $(seq 50); do [[ $(geometry) == "100,120 64x64" ]] && break; sleep 0.2; done
[[ $(geometry) == "100,120 64x64" ]] || fail "window at $(geometry), not 100,120 64x64"

# A second copy ends at once, silently, with status 0; one window stays.
timeout 30 wine 'C:\TrashletE2E\trashlet.exe' >/dev/null 2>&1 || fail "second start: status $?"
[[ $(xdotool search --name '^Form1' | wc -l) == 1 ]] || fail "a second window appeared"

pixel() {  # the colour at (x, y) of the gadget
  import -window root -crop "1x1+$((100 + $1))+$((120 + $2))" txt:- | sed -n 2p | grep -o '#[0-9A-F]\{6\}'
}
centre_empty=$(pixel 32 32)

# Three items trashed through the shell; a middle press recounts.
echo a >"$WINEPREFIX/drive_c/e2e-a.txt"; echo b >"$WINEPREFIX/drive_c/e2e-b.txt"
mkdir -p "$WINEPREFIX/drive_c/e2e-folder"
count=$(wine 'C:\TrashletE2E\bin_tool.exe' trash 'C:\e2e-a.txt' 'C:\e2e-b.txt' 'C:\e2e-folder' | tr -d '\r')
[[ $count == 3 ]] || fail "the shell counts $count items, not 3"
xdotool mousemove 132 152 click 2
sleep 1
centre_full=$(pixel 32 32)
[[ $centre_full != "$centre_empty" ]] || fail "the look did not change after the recount ($centre_full)"

# A click writes all settings beside the exe.
xdotool mousemove 140 160 click 1
for _ in $(seq 50); do grep -qs '^Interval=' "$app/trashlet.ini" && break; sleep 0.1; done
grep -q '^Interval=5000' "$app/trashlet.ini" || fail "no save beside the exe: $(cat "$app/trashlet.ini")"
grep -q '^Left=100' "$app/trashlet.ini" || fail "the saved place is not the window's"
[[ $(find "$WINEPREFIX/drive_c" -name 'trashlet*.ini' | wc -l) == 1 ]] || fail "settings written elsewhere too"

# The menu, for the screenshot (opened near the corner, so the count and
# the bin stay in sight).
xdotool mousemove 158 178 click 3
sleep 1.5
import -window root -crop 400x330+90+110 +repage "$screenshot"
xdotool key Escape
echo "PASS (screenshot: $screenshot)"
