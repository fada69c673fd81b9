#!/usr/bin/env bash
# One copy per user whatever the environment says: 20 copies started at the
# same moment, in groups that differ in XDG_RUNTIME_DIR (set, unset, a missing
# folder, a link to the folder), TMPDIR or HOME, leave exactly one running,
# and so do copies while another user holds the names in the temporary folder
# and the abstract socket names. The others end with status 0.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup
printf '[Config]\nLeft=100\nTop=100\n' >"$E2E_SETTINGS_FILE"
[[ -x "$E2E_GADGET_EXE" ]] || cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"

# starts_at_once DESCRIPTION ENVS...: 20 copies, each started through env
# with the arguments of one of ENVS in turn (a string of env(1) arguments,
# split at spaces), wait at one gate (a FIFO), which opens for all of them at
# once.
starts_at_once() {
  local description=$1 gate=$E2E_ROOT/gate pids=() pid i running=() ended=0 failed=()
  shift
  local envs=("$@")
  rm -f "$gate"
  mkfifo "$gate"
  for ((i = 0; i < 20; i++)); do
    # shellcheck disable=SC2086
    (
      read -r _ <"$gate"
      exec env ${envs[i % ${#envs[@]}]} "$E2E_GADGET_EXE"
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

uid=$(id -u)
runtime=$E2E_ROOT/runtime
mkdir -m 0700 "$E2E_ROOT/runtime-link-target"
ln -s "$E2E_ROOT/runtime-link-target" "$E2E_ROOT/runtime-link"
# The running copy says which lock it took.
info=QT_LOGGING_RULES=trashlet.info=true

starts_at_once "XDG_RUNTIME_DIR set, unset, or naming a missing folder" \
  "$info XDG_RUNTIME_DIR=$runtime" "-u XDG_RUNTIME_DIR $info" "$info XDG_RUNTIME_DIR=$E2E_ROOT/no-runtime"
e2e_check "the lock taken is the system's runtime folder's, and the log says so" \
  grep -qxF "trashlet: single-instance lock: the lock file /run/user/$uid/mxTrashlet" "$E2E_ROOT/logs/gadget.log"

starts_at_once "XDG_RUNTIME_DIR as the folder or a link to it" \
  "XDG_RUNTIME_DIR=$E2E_ROOT/runtime-link-target" "XDG_RUNTIME_DIR=$E2E_ROOT/runtime-link"

mkdir -p "$E2E_ROOT"/tmp{1,2,3,4}
starts_at_once "four TMPDIRs and no XDG_RUNTIME_DIR" \
  "-u XDG_RUNTIME_DIR TMPDIR=$E2E_ROOT/tmp1" "-u XDG_RUNTIME_DIR TMPDIR=$E2E_ROOT/tmp2" \
  "-u XDG_RUNTIME_DIR TMPDIR=$E2E_ROOT/tmp3" "-u XDG_RUNTIME_DIR TMPDIR=$E2E_ROOT/tmp4"

# Another local user (nobody) holds the folder in the temporary folder and
# every abstract socket name the program could fall back on.
e2e_require setpriv
[[ -x /usr/bin/python3 ]] || e2e_skip "no /usr/bin/python3 (the squatter runs as nobody, who cannot use a python of root's own)"
mkdir -p "$E2E_ROOT/tmp/trashlet-$uid"
chown nobody: "$E2E_ROOT/tmp/trashlet-$uid"
names=("mxTrashlet-$uid")
for n in 1 2 3 4 5 6 7; do names+=("mxTrashlet-$uid-$n"); done
setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import socket, sys, time
held = []
for name in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX)
    s.bind("\0" + name)
    s.listen(4)
    held.append(s)
print("holding", flush=True)
time.sleep(3600)
' "${names[@]}" </dev/null >"$E2E_ROOT/logs/squatter.log" 2>&1 &
squatter=$!
E2E_PIDS+=("$squatter")
e2e_wait_until 10 grep -q holding "$E2E_ROOT/logs/squatter.log" || e2e_die "nobody could not hold the names"
starts_at_once "another user holds the temporary folder and every abstract socket name" \
  "-u XDG_RUNTIME_DIR TMPDIR=$E2E_ROOT/tmp"
e2e_stop_pid "$squatter"
e2e__forget_pid "$squatter"

# Without the system's runtime folder the lock lies in the home of the
# password database, not in $HOME.
rm -rf "/run/user/$uid"
if e2e_private_account_home; then
  mkdir -p "$E2E_ROOT"/home{1,2}
  starts_at_once "no runtime folder of the system's, and two HOMEs" \
    "$info HOME=$E2E_ROOT/home1" "$info HOME=$E2E_ROOT/home2"
  e2e_check "the lock is in the account's home" \
    grep -qF "trashlet: single-instance lock: the lock file $(realpath "$E2E_ACCOUNT_HOME")/.cache/trashlet/mxTrashlet-" \
    "$E2E_ROOT/logs/gadget.log"
else
  e2e_log "no private folder over the account's home here: its case is left out"
fi

e2e_finish
