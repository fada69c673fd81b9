#!/usr/bin/env bash
# The emptying animation under Wine plays by itself: once the shell's
# confirmation is answered, no input reaches the program, and its square,
# grabbed every 20 ms, still shows every step of the strip (one step more
# than the strip has frames) and then the empty look.
#   e2e_animation.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE FRAME_GRABBER
source "$(dirname "$0")/e2e_lib.sh"
grabber=$(realpath "$5")
wine_e2e_setup TrashletAnimation "$1" "$2" "$3" "$4"
left=100 top=120
printf '[Config]\r\nLeft=%d\r\nTop=%d\r\nTrayIcon=0\r\nAnime=1\r\n' "$left" "$top" >trashlet.ini

grab() { "$grabber" "$left" "$top" 64 64 20 "$@"; }
frames=$WINE_E2E_DIR/frames
mkdir -p "$frames"

wine_e2e_start_gadget "$left" "$top"
sleep 0.5
empty_look=$(grab "$frames" | awk '{ print $2 }')

# One item in the bin, then a middle press recounts: the full look.
echo item >item.txt
[[ $(bin_tool trash "$WINE_E2E_DIR_WIN\\item.txt") == 1 ]] || fail "the item did not reach the bin"
xdotool mousemove $((left + 32)) $((top + 32)) click 2
sleep 1
full_look=$(grab "$frames" | awk '{ print $2 }')
[[ $full_look != "$empty_look" ]] || fail "the recount did not show the full look"

# Empty Trashlet, the menu's first item, lies right of the gadget: the
# pointer stays off the gadget from then on.
xdotool click 3
sleep 1.5
xdotool mousemove $((left + 92)) $((top + 46)) click 1
sleep 10 &
watch=$!
wine_e2e_pids+=("$watch")
grab "$frames" "$watch" >frames.txt &
wine_e2e_pids+=($!)
desktop_tool answer trashlet.exe 6 10000 >/dev/null || fail "no confirmation from the shell"
answered=$(date +%s%3N)
wait "$watch" || true
sleep 0.3
[[ $(bin_tool count) == 0 ]] || fail "the bin was not emptied"

# The picture runs after the answer: the full look, each step, the empty look.
mapfile -t runs < <(awk -v t="$answered" '$1 >= t { print $2 }' frames.txt | uniq)
last=${runs[-1]}
[[ $last == "$empty_look" ]] || fail "the square ends on $last, not on the empty look (runs: ${runs[*]})"
pass "the empty look came without any input"
from=0
for i in "${!runs[@]}"; do [[ ${runs[i]} == "$full_look" ]] && from=$((i + 1)); done
steps=$((${#runs[@]} - 1 - from))
# The built-in strip has 11 frames: 12 steps.
[[ $steps == 12 ]] || fail "$steps steps between the full and the empty look, not 12 (runs: ${runs[*]})"
pass "every step of the strip showed on its own"
