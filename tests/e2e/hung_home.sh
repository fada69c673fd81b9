#!/usr/bin/env bash
# A file system under the home trash that hangs, as a network share that died:
# here a bindfs FUSE mount whose process is stopped, so that every call into it
# waits in the kernel until the process goes on. A start with such a home still
# shows the gadget, and a close request (SIGTERM, as at a logout) ends the gadget
# with status 0 even while its window's thread waits on that file system.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

# The mount is this script's alone: in a mount namespace of its own, no other
# process on the machine (another test's count, a file manager) walks into it.
if [[ -z "${E2E_HUNG_HOME_NAMESPACE:-}" ]]; then
  e2e_require bindfs unshare
  [[ -c /dev/fuse ]] || e2e_skip "FUSE is unavailable here (no /dev/fuse)"
  unshare --mount true 2>/dev/null || e2e_skip "cannot make a mount namespace here (needs root)"
  E2E_HUNG_HOME_NAMESPACE=1 exec unshare --mount --propagation private -- bash "$0" "$@"
fi

e2e_setup
e2e_require trash-put

real=$E2E_ROOT/real-data
mkdir -p "$real"
export XDG_DATA_HOME=$E2E_ROOT/data
mkdir -p "$XDG_DATA_HOME"
for name in one two three; do
  echo "$name" >"$E2E_ROOT/$name"
  XDG_DATA_HOME=$real trash-put "$E2E_ROOT/$name"
done

bindfs_pid=""
# mount_home: the FUSE mount of the real folder on XDG_DATA_HOME.
mount_home() {
  bindfs -f "$real" "$XDG_DATA_HOME" </dev/null >>"$E2E_ROOT/logs/bindfs.log" 2>&1 &
  bindfs_pid=$!
  E2E_PIDS+=("$bindfs_pid")
  e2e_wait_until 10 grep -q " $XDG_DATA_HOME .* - fuse" /proc/self/mountinfo || e2e_die "bindfs did not mount"
  e2e_wait_until 10 test -d "$XDG_DATA_HOME/Trash/info" || e2e_die "the mount does not show the trash"
}
# The teardown lets a stopped bindfs go on before it ends the processes, and
# unmounts what is left.
E2E_TEARDOWN_HOOKS+=('[[ -n "$bindfs_pid" ]] && kill -CONT "$bindfs_pid" 2>/dev/null'
  'umount -l "$XDG_DATA_HOME" 2>/dev/null')
hang_home() { kill -STOP "$bindfs_pid"; }
answer_home() { kill -CONT "$bindfs_pid"; }

# The gadget's window thread (its main thread) waits on a FUSE request.
window_thread_waits_on_fuse() {
  grep -q fuse "/proc/$E2E_GADGET_PID/task/$E2E_GADGET_PID/stack" 2>/dev/null ||
    grep -q fuse "/proc/$E2E_GADGET_PID/task/$E2E_GADGET_PID/wchan" 2>/dev/null
}

mount_home

# A start while the home does not answer.
printf '[Config]\nLeft=200\nTop=150\n' >"$E2E_SETTINGS_FILE"
hang_home
# The recycling symbol's left arrow (green) over the grey tile, in every look.
symbol_shown() {
  local r g b
  IFS=, read -r r g b < <(e2e_pixel 210 192)
  ((g > r + 40))
}
symbol_hidden() { ! symbol_shown; }
if e2e_start_gadget; then
  e2e_pass "a start with a hung home shows the gadget"
  sleep 0.5
  e2e_check "without a count while the home hangs" symbol_hidden
  answer_home
  e2e_check "with its count once the home answers" e2e_wait_until 10 symbol_shown
  hang_home
  e2e_signal_gadget TERM
  e2e_check_eq "SIGTERM then: the gadget ended with status 0" 0 "$status"
else
  e2e_fail "a start with a hung home shows the gadget" "no window"
  e2e_stop_gadget
fi
answer_home

# A refresh while the home hangs: automatic updates every 300 ms walk into it.
printf '[Config]\nLeft=200\nTop=150\nAutoUpdate=1\nInterval=300\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
sleep 1
hang_home
# Something that changes the trash makes the next refresh read it again.
touch "$real/Trash/info" 2>/dev/null
if e2e_wait_until 10 window_thread_waits_on_fuse; then
  e2e_pass "the window's thread waits on the hung file system"
else
  e2e_fail "the window's thread waits on the hung file system" \
    "its stack: $(tr '\n' ' ' <"/proc/$E2E_GADGET_PID/task/$E2E_GADGET_PID/stack" 2>/dev/null)"
fi
e2e_signal_gadget TERM
e2e_check_eq "SIGTERM while it waits: the gadget ended with status 0" 0 "$status"
answer_home

e2e_finish
