#!/usr/bin/env bash
# Exit chosen from the tray icon's menu while the emptying animation plays: the
# gadget stays on screen and plays the remaining steps, shows the empty look,
# and the program then ends with status 0. The gadget's square is grabbed every
# 50 ms.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
e2e_require trash-put trash-list
[[ -x "${E2E_FRAME_GRABBER:-}" ]] || e2e_die "E2E_FRAME_GRABBER is not set (the built trashlet-frame-grabber)"

e2e_setup
e2e_start_tray

printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
echo item >"$E2E_ROOT/item.txt"
trash-put "$E2E_ROOT/item.txt"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_wait_until 5 tray__has_icon || e2e_die "no tray icon of the gadget in tint2"
sleep 0.3

frames=$E2E_ROOT/frames
mkdir -p "$frames"
# grab_square DIR [PID]: the gadget's square, once or until PID has ended.
grab_square() { "$E2E_FRAME_GRABBER" 300 200 64 64 50 "$@"; }
grab_square "$frames" "$E2E_GADGET_PID" >"$E2E_ROOT/frames.txt" 2>"$E2E_ROOT/logs/grabber.log" &
grabber=$!
E2E_PIDS+=("$grabber")

tray_icon_menu "Empty Trashlet" || e2e_die "the icon's menu did not open for Empty Trashlet"
# Confirm, and at once ask for Exit from the icon's menu while the strip moves.
e2e_wait_until 5 tray__has_dialog "Empty Trash" || e2e_die "no confirmation"
xdotool windowactivate --sync "$(tray_dialog "Empty Trash" | head -n 1)" key Return
sleep 0.15
read -r ix iy < <(tray_icon_centre)
tray_open_menu "$ix" "$iy" || e2e_die "the icon's menu did not open during the animation"
exit_chosen=$(date +%s%3N)
xdotool key --delay 60 Up Return

gadget_ended() { ! e2e__alive "$E2E_GADGET_PID"; }
if e2e_wait_until 10 gadget_ended; then
  wait "$E2E_GADGET_PID"
  e2e_check_eq "the program ends with status 0" "0" "$?"
else
  e2e_fail "the program ends after the animation" "still running"
fi
e2e__forget_pid "$E2E_GADGET_PID"
wait "$grabber"
e2e_check_empty "the trash was emptied" "$(trash-list 2>/dev/null)"

# What the square shows without the gadget, and the empty look of a new start
# at the same place.
background=$(grab_square "$E2E_ROOT" | awk '{ print $2 }')
e2e_start_gadget || e2e_die "the gadget did not start again"
sleep 0.5
empty_look=$(grab_square "$E2E_ROOT" | awk '{ print $2 }')

# The frames after Exit was chosen, up to the last that shows the gadget.
mapfile -t after < <(awk -v t="$exit_chosen" '$1 >= t { print $2 }' "$E2E_ROOT/frames.txt")
last=-1
for i in "${!after[@]}"; do [[ "${after[i]}" != "$background" ]] && last=$i; done
e2e_log "${#after[@]} frames after Exit, the gadget in $((last + 1))"
shown=("${after[@]:0:last+1}")
e2e_check_eq "the last frame of the gadget is the empty look" "$empty_look" "${shown[-1]:-none}"
steps=$(printf '%s\n' "${shown[@]}" | grep -vxF -e "$empty_look" -e "$background" | sort -u | wc -l)
e2e_check "after Exit the strip went on moving ($steps different frames)" test "$steps" -ge 2
gaps=$(printf '%s\n' "${shown[@]}" | grep -cxF "$background")
e2e_check_eq "the gadget stayed on screen until the end" "0" "$gaps"

e2e_finish
