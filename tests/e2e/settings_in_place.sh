#!/usr/bin/env bash
# A settings file that its user may write, in a folder the user may not write
# (the program's folder 0555, the file 0644, both the user's): a click still
# saves the settings, into the same file, rewritten in place. The gadget runs
# as the user nobody (permission bits do not stop root).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_require setpriv
id nobody >/dev/null 2>&1 || e2e_skip "no user nobody"
# nobody cannot reach the root's private session bus: no bus at all.
e2e_setup --no-bus

# Everything the gadget touches belongs to nobody; the root folder lets it pass.
chmod 0711 "$E2E_ROOT"
cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"
printf '[Config]\nLeft=200\nTop=150\n' >"$E2E_SETTINGS_FILE"
chmod 0644 "$E2E_SETTINGS_FILE"
chown -R nobody: "$HOME" "$XDG_RUNTIME_DIR" "$E2E_APP_DIR"
chmod 0555 "$E2E_APP_DIR"
inode_before=$(stat -c %i "$E2E_SETTINGS_FILE")
E2E_GADGET_LAUNCHER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

e2e_start_gadget || e2e_die "the gadget did not show its window"
[[ "$(stat -c %U /proc/"$E2E_GADGET_PID")" == nobody ]] || e2e_die "the gadget does not run as nobody"
read -r gx gy _ _ < <(e2e_geometry)
# A click: the release saves every setting.
e2e_click "$((gx + 32))" "$((gy + 32))"
saved() { grep -q '^Interval=5000' "$E2E_SETTINGS_FILE"; }
e2e_check "a click saves the settings" e2e_wait_until 5 saved
e2e_check_eq "into the same file" "$inode_before" "$(stat -c %i "$E2E_SETTINGS_FILE")"
e2e_check_eq "still the user's own file with its mode" "nobody 644" "$(stat -c '%U %a' "$E2E_SETTINGS_FILE")"
e2e_check_eq "the folder holds nothing else" "trashlet trashlet.ini" "$(ls "$E2E_APP_DIR" | tr '\n' ' ' | sed 's/ $//')"
e2e_check_eq "no error box" "1" "$(e2e_windows "$E2E_GADGET_PID" | grep -c .)"
e2e_check "the gadget still runs" e2e__alive "$E2E_GADGET_PID"

e2e_finish
