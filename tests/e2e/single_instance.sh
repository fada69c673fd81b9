#!/usr/bin/env bash
# A second start while the gadget runs ends at once, silently, with status 0, and
# leaves exactly one gadget on the screen.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup
e2e_start_gadget || e2e_die "the gadget did not show its window"
first=$E2E_GADGET_PID

started=$(date +%s%N)
output=$(timeout 10 "$E2E_GADGET_EXE" </dev/null 2>&1)
status=$?
elapsed_ms=$((($(date +%s%N) - started) / 1000000))

e2e_check_eq "the second start exits with status 0" 0 "$status"
e2e_check_empty "the second start prints nothing" "$output"
# "At once": it must not build a window or wait for anything. Two seconds leave room
# for a loaded machine; a start that reaches the toolkit's event loop never ends.
e2e_check "the second start ends within 2 s (took ${elapsed_ms} ms)" test "$elapsed_ms" -lt 2000

sleep 0.5
e2e_check "the first gadget still runs" e2e__alive "$first"
e2e_check_eq "exactly one gadget window on the screen" 1 "$(e2e_windows | grep -c .)"
e2e_check_eq "the first gadget's window is that one" "$E2E_GADGET_WINDOW" "$(e2e_windows)"

# The lock goes with the process, however it ends: after a kill a new start runs.
{ kill -KILL "$first"; wait "$first"; } 2>/dev/null
e2e_stop_gadget
# Started here, not inside e2e_check's subshell, so the teardown knows its pid.
if e2e_start_gadget; then
  e2e_pass "a start after the first copy was killed shows a gadget"
else
  e2e_fail "a start after the first copy was killed shows a gadget" "no window"
fi
e2e_check_eq "and again exactly one gadget window" 1 "$(e2e_windows | grep -c .)"

e2e_finish
