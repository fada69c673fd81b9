#!/usr/bin/env bash
# SIGTERM (logout, shutdown, kill), SIGINT and SIGHUP close the gadget as Exit does:
# status 0, the settings file whole, and an emptying in progress stops between two
# items, leaving every item in the trash with both its file and its info file.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

e2e_setup
e2e_require trash-list

# A dialog of the gadget is open: it has a second window.
dialog_open() { (($(e2e_windows | grep -c .) >= 2)); }

settings='[Config]\nLeft=200\nTop=150\nInterval=5000\n'

# Idle, each signal. The gadget starts with the signals' default actions: a
# script's background job inherits SIGINT ignored, and the gadget leaves a signal
# ignored at start ignored.
E2E_GADGET_LAUNCHER=(env --default-signal=TERM,INT,HUP)
for signal in TERM INT HUP; do
  printf '%b' "$settings" >"$E2E_SETTINGS_FILE"
  e2e_start_gadget || e2e_die "the gadget did not show its window"
  e2e_signal_gadget "$signal"
  e2e_check_eq "SIG$signal with the gadget idle: exit status" 0 "$status"
done

# A modal dialog open (the About box): the close ends its loop too.
printf '%b' "$settings" >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
tray_gadget_menu About || e2e_fail "the menu did not open for About"
e2e_wait_until 10 dialog_open || e2e_fail "no About box"
before=$(cat "$E2E_SETTINGS_FILE")
e2e_signal_gadget TERM
e2e_check_eq "SIGTERM with the About box open: exit status" 0 "$status"
e2e_check_eq "SIGTERM with the About box open: the settings file as the last save left it" \
  "$before" "$(cat "$E2E_SETTINGS_FILE")"

# Emptying a trash of 20,000 items (folders of one file, so that it takes a while).
trash=$XDG_DATA_HOME/Trash
mkdir -p "$trash/files" "$trash/info"
seq -f 'item%05g' 0 19999 | (cd "$trash/files" && xargs mkdir)
seq -f 'item%05g/a' 0 19999 | (cd "$trash/files" && xargs touch)
for ((i = 0; i < 20000; i++)); do
  printf -v name 'item%05d' "$i"
  printf '[Trash Info]\nPath=/tmp/%s\nDeletionDate=2026-01-01T00:00:00\n' "$name" >"$trash/info/$name.trashinfo"
done
printf '%b' "$settings" >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
read -r gx gy _ _ < <(e2e_geometry)
tray_open_menu "$((gx + 32))" "$((gy + 32))" || e2e_fail "the menu did not open"
# From no selection, Down reaches the first entry, Empty Trashlet; Return in the
# question answers its default, Yes.
xdotool key --delay 120 Down Return
e2e_wait_until 10 dialog_open || e2e_fail "no question before emptying"
before=$(cat "$E2E_SETTINGS_FILE")
xdotool key Return
emptying_started() { (($(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l) < 20000)); }
e2e_wait_until 10 emptying_started || e2e_fail "the emptying did not start"
e2e_signal_gadget TERM
e2e_check_eq "SIGTERM while emptying: exit status" 0 "$status"
e2e_check_eq "SIGTERM while emptying: the settings file as the last save left it" \
  "$before" "$(cat "$E2E_SETTINGS_FILE")"
left=$(find "$trash/info" -mindepth 1 -maxdepth 1 -name '*.trashinfo' | wc -l)
e2e_check "SIGTERM while emptying: it stopped before the end ($left items left)" test "$left" -gt 0
e2e_check_eq "every item left has its info file and every info file its item" \
  "$(cd "$trash/info" && ls | sed 's/\.trashinfo$//')" "$(cd "$trash/files" && ls)"
e2e_check "no folder left half deleted" \
  test "$(find "$trash/files" -mindepth 2 | wc -l)" -eq "$left"
listed=$(trash-list 2>"$E2E_ROOT/trash-list.err" | wc -l)
e2e_check_eq "trash-list lists the items left" "$left" "$listed"
e2e_check_empty "trash-list reports no problem" "$(cat "$E2E_ROOT/trash-list.err")"

e2e_finish
