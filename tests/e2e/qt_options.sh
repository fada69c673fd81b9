#!/usr/bin/env bash
# The toolkit's own options still reach Qt past the gadget's command line:
# -display picks the X display when DISPLAY is unset, and -platform offscreen
# runs the gadget with no display at all; a platform that cannot start ends it
# with a message and status 1.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup
cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"

# The harness's tools keep DISPLAY; only the gadget goes without it (env execs,
# so the pid is the gadget's).
env -u DISPLAY "$E2E_GADGET_EXE" -display "$DISPLAY" </dev/null >"$E2E_ROOT/logs/gadget.log" 2>&1 &
E2E_GADGET_PID=$!
E2E_PIDS+=("$E2E_GADGET_PID")
e2e_wait_until 10 e2e__has_window_of "$E2E_GADGET_PID" || e2e_die "no window with -display $DISPLAY"
E2E_GADGET_WINDOW=$(e2e_window_id)
e2e_pass "-display $DISPLAY shows the gadget there"
e2e_check_eq "its window is 64 x 64" "64 64" "$(e2e_geometry | awk '{print $3, $4}')"
e2e_stop_gadget

# -platform offscreen: no window to wait for; the gadget must keep running
# (a refused option would end it with status 2 at once).
for how in "-platform offscreen" "-platform=offscreen"; do
  # shellcheck disable=SC2086
  env -u DISPLAY "$E2E_GADGET_EXE" $how </dev/null >"$E2E_ROOT/logs/offscreen.log" 2>&1 &
  offscreen=$!
  E2E_PIDS+=("$offscreen")
  sleep 1
  e2e_check "$how keeps the gadget running" e2e__alive "$offscreen"
  e2e_stop_pid "$offscreen"
  e2e__forget_pid "$offscreen"
done

# A platform the toolkit cannot start (it gets as far as the lock, hence here,
# in the harness's mount namespace): a message and status 1, not an abort.
for how in "-platform bogus" "--platform=bogus" "QT_QPA_PLATFORM=bogus"; do
  if [[ "$how" == QT_QPA_PLATFORM=* ]]; then
    output=$(env "$how" timeout 10 "$E2E_GADGET_EXE" 2>&1 </dev/null)
  else
    # shellcheck disable=SC2086
    output=$(env -u DISPLAY timeout 10 "$E2E_GADGET_EXE" $how 2>&1 </dev/null)
  fi
  e2e_check_eq "$how: status 1" 1 "$?"
  e2e_check "$how: says which platform failed" \
    grep -qF 'Trashlet cannot start on the display platform "bogus"' <<<"$output"
  e2e_check_empty "$how: no advice to reinstall" "$(grep -F Reinstalling <<<"$output")"
done

e2e_finish
