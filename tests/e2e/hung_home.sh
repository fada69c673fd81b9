#!/usr/bin/env bash
# A file system under the home trash that hangs, as a network share that died:
# here a bindfs FUSE mount whose process is stopped, so that every call into it
# waits in the kernel until the process goes on. A start with such a home still
# shows the gadget, and a close request (SIGTERM, as at a logout) ends the gadget
# with status 0 even while its window's thread waits on that file system. When
# the file system stops in the middle of an emptying, a request its process had
# already taken keeps a thread of the gadget in the kernel, and the ended
# process with it; the gadget still lets go of the desktop at its end (its
# windows and tray icon go, its lock is free), so that a new start works.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"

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

# An emptying of many items when the home stops: a few tries, since the stop
# must come while the file system's process holds an unlink it took.
e2e_start_tray
printf '[Config]\nLeft=200\nTop=150\nTrayIcon=1\nAnime=0\n' >"$E2E_SETTINGS_FILE"
items=2000
# The items, made straight in the real folder.
fill_trash() {
  python3 - "$real/Trash" "$items" <<'PY'
import os, sys
trash, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    name = "item-%05d" % i
    open(os.path.join(trash, "files", name), "w").close()
    with open(os.path.join(trash, "info", name + ".trashinfo"), "w") as info:
        info.write("[Trash Info]\nPath=/tmp/%s\nDeletionDate=2026-01-01T00:00:00\n" % name)
PY
}
files_left() { find "$real/Trash/files" -mindepth 1 -maxdepth 1 | wc -l; }
emptying_under_way() { (($(files_left) < items - 50)); }
# gadget_x_windows PID: every X window of the process, mapped or not.
gadget_x_windows() { xdotool search --pid "$1" 2>/dev/null; }
no_x_windows() { [[ -z "$(gadget_x_windows "$1")" ]]; }
# A thread of the process waits in FUSE for an answer (its main thread may
# have ended already: the process is then a zombie that does not go).
stuck_in_fuse() { grep -qs -e fuse -e request_wait_answer /proc/"$1"/task/*/stack /proc/"$1"/task/*/wchan; }
stuck=""
for try in 1 2 3 4 5; do
  fill_trash
  e2e_start_gadget || e2e_die "the gadget did not show its window"
  e2e_wait_until 10 symbol_shown && e2e_wait_until 10 tray__has_icon || e2e_die "no count or no tray icon"
  tray_gadget_menu "Empty Trashlet" && tray_answer_dialog "Empty Trash" Return || e2e_die "the emptying did not start"
  e2e_wait_until 10 emptying_under_way || e2e_die "the emptying did not begin ($(files_left) items left)"
  hang_home
  first=$E2E_GADGET_PID
  kill -TERM "$first"
  # The close deadline (1.5 s) and a moment more.
  sleep 2.5
  if stuck_in_fuse "$first"; then
    stuck=$first
    break
  fi
  e2e_log "try $try: the gadget was not held in the kernel; again"
  answer_home
  e2e_wait_until 10 bash -c "! kill -0 $first 2>/dev/null"
  wait "$first" 2>/dev/null
  e2e__forget_pid "$first"
done
if [[ -z "$stuck" ]]; then
  e2e_fail "a thread of the ended gadget stays in the kernel (the case to test)" "not in 5 tries"
else
  e2e_pass "a thread of the ended gadget stays in the kernel while the home is stopped"
  e2e_check "its windows are gone" no_x_windows "$stuck"
  e2e_check "its tray icon is gone" e2e_wait_until 2 tray__no_icon
  started=$(date +%s%N)
  if e2e_start_gadget; then
    e2e_pass "a second start shows a gadget at once ($((($(date +%s%N) - started) / 1000000)) ms)"
  else
    e2e_fail "a second start shows a gadget at once" "no window"
  fi
  e2e_check "the first process is still held" stuck_in_fuse "$stuck"
  answer_home
  e2e_wait_until 10 bash -c "! kill -0 $stuck 2>/dev/null"
  wait "$stuck"
  e2e_check_eq "once the home answers the first process ends, with status 0" 0 "$?"
  e2e__forget_pid "$stuck"
  e2e_check "the new gadget shows its count" e2e_wait_until 10 symbol_shown
  e2e_check "and has its tray icon" e2e_wait_until 5 tray__has_icon
fi

e2e_finish
