#!/usr/bin/env bash
# A copy whose folder takes no new file keeps its settings in
# $XDG_CONFIG_HOME/trashlet/trashlet.ini, whose folder the first save creates for
# the user alone; start-up itself writes nothing. So does a copy installed for one
# user (<prefix>/bin with <prefix>/share/applications/trashlet.desktop, as
# `cmake --install --prefix ~/.local` lays it out), although its folder is
# writable, and it keeps that place for the run, even when it is uninstalled
# while it runs.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_require chattr lsattr
e2e_setup
cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"
# chattr +i stops even root (the tests run as root) from making files there.
chattr +i "$E2E_APP_DIR" 2>/dev/null || e2e_skip "no immutable attribute on $E2E_APP_DIR (needs root and ext4)"
e2e_start_gadget
started=$?
config=$XDG_CONFIG_HOME/trashlet
before=$(ls -A "$XDG_CONFIG_HOME")
if ((started == 0)); then
  read -r x y _ <<<"$(e2e_geometry)"
  e2e_click $((x + 40)) $((y + 40))
  e2e_wait_until 5 test -f "$config/trashlet.ini"
fi
chattr -i "$E2E_APP_DIR"
((started == 0)) || e2e_die "the gadget did not show its window"

e2e_check_empty "start-up writes nothing under XDG_CONFIG_HOME" "$before"
e2e_check "a click saves to \$XDG_CONFIG_HOME/trashlet/trashlet.ini" test -f "$config/trashlet.ini"
e2e_check_eq "the folder is the user's alone (0700)" 700 "$(stat -c %a "$config" 2>/dev/null)"
e2e_check_contains "the file holds the settings" "Anime=1" "$(cat "$config/trashlet.ini" 2>/dev/null)"
e2e_check_eq "nothing was written beside the program" "trashlet" "$(ls -A "$E2E_APP_DIR")"
e2e_stop_gadget

rm -rf "$config"
prefix=$HOME/.local
mkdir -p "$prefix/bin" "$prefix/share/applications"
cp "$TRASHLET_BIN" "$prefix/bin/trashlet"
printf '[Desktop Entry]\nType=Application\nName=Trashlet\nExec=trashlet\n' >"$prefix/share/applications/trashlet.desktop"
E2E_GADGET_EXE=$prefix/bin/trashlet
e2e_start_gadget || e2e_die "the copy installed to ~/.local did not show its window"
read -r x y _ <<<"$(e2e_geometry)"
e2e_click $((x + 40)) $((y + 40))
e2e_check "installed to ~/.local: a click saves to \$XDG_CONFIG_HOME/trashlet/trashlet.ini" \
  e2e_wait_until 5 test -f "$config/trashlet.ini"
e2e_check_eq "installed to ~/.local: nothing beside the program" "trashlet" "$(ls -A "$prefix/bin")"

# Uninstalled while it runs (the uninstall removes the program and the desktop
# entry beside the prefix): the next save still goes to the file it was using.
rm -f "$config/trashlet.ini" "$prefix/bin/trashlet" "$prefix/share/applications/trashlet.desktop"
e2e_click $((x + 40)) $((y + 40))
e2e_check "uninstalled while it runs: a click still saves to \$XDG_CONFIG_HOME/trashlet/trashlet.ini" \
  e2e_wait_until 5 test -f "$config/trashlet.ini"
e2e_check_eq "uninstalled while it runs: nothing beside the program" "" "$(ls -A "$prefix/bin")"

e2e_finish
