#!/usr/bin/env bash
# The gadget writes nothing under HOME: its settings file lies beside the executable,
# and neither it nor its toolkit keeps state or caches in the user's folders.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_tray
before=$(e2e_files_under_home)
e2e_check_empty "nothing under HOME before the gadget starts" "$before"

e2e_start_gadget || e2e_die "the gadget did not show its window"
sleep 3
e2e_check "the gadget still runs after 3 s" e2e__alive "$E2E_GADGET_PID"
e2e_check_empty "no file under HOME after start and 3 s of running" "$(e2e_files_under_home)"
e2e_stop_gadget
e2e_check_empty "no file under HOME after the gadget ended" "$(e2e_files_under_home)"
e2e_check_empty "nothing in the executable's folder but the executable" \
  "$(find "$E2E_APP_DIR" -mindepth 1 ! -path "$E2E_GADGET_EXE")"

# A click saves: the settings file appears beside the executable, and still
# nothing under HOME.
e2e_start_gadget || e2e_die "the gadget did not come back"
read -r x y _ <<<"$(e2e_geometry)"
e2e_click $((x + 40)) $((y + 40))
# The save writes key after key; Interval is the last.
e2e_wait_until 5 grep -q "^Interval=" "$E2E_SETTINGS_FILE"
e2e_check "a click wrote the settings file beside the executable" grep -q "^Interval=5000$" "$E2E_SETTINGS_FILE"
e2e_check_empty "no file under HOME after a click" "$(e2e_files_under_home)"
e2e_check_empty "nothing else in the executable's folder" \
  "$(find "$E2E_APP_DIR" -mindepth 1 ! -path "$E2E_GADGET_EXE" ! -path "$E2E_SETTINGS_FILE")"

e2e_finish
