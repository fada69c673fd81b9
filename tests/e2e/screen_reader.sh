#!/usr/bin/env bash
# What a screen reader hears, through AT-SPI (the desktop's accessibility bus,
# started by the private session bus): the application's name and description,
# the count read once, and the menu's entries with their check marks, enabled
# states and submenus, opened with the right button and with the menu key.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_require /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "python3-pyatspi is missing (scripts/install-deps installs it)"
[[ -x /usr/libexec/at-spi-bus-launcher ]] || e2e_skip "at-spi2-core is missing (scripts/install-deps installs it)"
e2e_setup
# Qt speaks to the accessibility bus without a screen reader's request.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
info=$XDG_DATA_HOME/Trash/info
mkdir -p "$info"
for i in 1 2 3 4 5 6 7; do
  printf '[Trash Info]\nPath=/tmp/f%d\nDeletionDate=2026-12-22T10:00:00\n' "$i" >"$info/f$i.trashinfo"
done
printf '[Config]\nLeft=300\nTop=300\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"

# The tree with 7 items, then the menu with an empty trash (Empty Trashlet
# unavailable): a middle press recounts.
read -r x y _ <<<"$(e2e_geometry "$E2E_GADGET_WINDOW")"
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$E2E_GADGET_PID" $((x + 32)) $((y + 32)) 7 "$info"
status=$?
[[ -s "$E2E_GADGET_LOG" ]] && sed "s/^/  gadget: /" "$E2E_GADGET_LOG"
e2e_check_eq "every AT-SPI check passed" 0 "$status"
e2e_finish
