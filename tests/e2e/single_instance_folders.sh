#!/usr/bin/env bash
# One copy per user whatever the state of the runtime and temporary folders:
# 20 copies started at the same moment leave exactly one running, when
# XDG_RUNTIME_DIR names a folder that does not exist, and when the fallback
# folder in the temporary folder was made first by another user. The others end
# with status 0.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup
printf '[Config]\nLeft=100\nTop=100\n' >"$E2E_SETTINGS_FILE"
[[ -x "$E2E_GADGET_EXE" ]] || cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"

# starts_at_once DESCRIPTION ENV_ARG...: 20 copies, started through env with the
# arguments, wait at one gate (a FIFO), which opens for all of them at once.
starts_at_once() {
  local description=$1 gate=$E2E_ROOT/gate pids=() pid i running=() ended=0 failed=()
  shift
  rm -f "$gate"
  mkfifo "$gate"
  for ((i = 0; i < 20; i++)); do
    (
      read -r _ <"$gate"
      exec env "$@" "$E2E_GADGET_EXE"
    ) </dev/null >>"$E2E_ROOT/logs/gadget.log" 2>&1 &
    pids+=($!)
    E2E_PIDS+=($!)
  done
  # Opened for reading and writing, the gate never blocks an opener; once
  # every copy waits on it, one line for each lets them all go together.
  exec {writer}<>"$gate"
  at_gate() {
    local p
    for p in "${pids[@]}"; do [[ "$(readlink "/proc/$p/fd/0")" == "$gate" ]] || return 1; done
  }
  e2e_wait_until 10 at_gate || e2e_fail "$description: the copies did not all reach the gate"
  printf '\n%.0s' "${pids[@]}" >&"$writer"
  exec {writer}>&-
  # The copies that found another end at once; give the rest time to settle.
  count_running() {
    local n=0 p
    for p in "${pids[@]}"; do e2e__alive "$p" && n=$((n + 1)); done
    echo "$n"
  }
  one_running() { (($(count_running) <= 1)); }
  e2e_wait_until 15 one_running
  sleep 1
  for pid in "${pids[@]}"; do
    if e2e__alive "$pid"; then
      running+=("$pid")
    else
      wait "$pid"
      if (($? == 0)); then ended=$((ended + 1)); else failed+=("$pid"); fi
      e2e__forget_pid "$pid"
    fi
  done
  e2e_check_eq "$description: copies still running" 1 "${#running[@]}"
  e2e_check_eq "$description: the others ended with status 0" 19 "$ended"
  if ((${#running[@]} == 1)); then
    E2E_GADGET_PID=${running[0]}
    e2e_check "$description: the one running shows the gadget" e2e_wait_until 10 e2e__has_window_of "$E2E_GADGET_PID"
  fi
  for pid in "${running[@]}"; do
    e2e_stop_pid "$pid"
    e2e__forget_pid "$pid"
  done
  E2E_GADGET_PID=""
}

# A runtime folder that does not exist (the session made none).
starts_at_once "XDG_RUNTIME_DIR names a missing folder" XDG_RUNTIME_DIR="$E2E_ROOT/no-runtime"

# No runtime folder, and the fallback in the temporary folder is another user's.
mkdir -p "$E2E_ROOT/tmp/trashlet-$(id -u)"
chown nobody: "$E2E_ROOT/tmp/trashlet-$(id -u)"
starts_at_once "the fallback folder in the temporary folder is nobody's" \
  -u XDG_RUNTIME_DIR TMPDIR="$E2E_ROOT/tmp"

e2e_finish
