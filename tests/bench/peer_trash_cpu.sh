#!/usr/bin/env bash
# The gadget's CPU time for each item another program trashes, end to end: the
# real gadget on automatic updates every 200 ms with ITEMS items in the home
# trash, under Xvfb with openbox and a session bus of its own; each program
# trashes FILES files one at a time, a second apart, and the gadget's time on
# the CPU (/proc/PID/task/*/schedstat, in ns; the ticks of /proc/PID/stat are
# 10 ms, coarser than what one item costs) over that time is summed, less what
# the same time costs it with nothing trashed, measured right after each
# program's files for as long as they took (up to 30 s). Each figure is also
# given as a share of one plain pass over info/ (`ls -f`, its CPU time). Then
# one more file per program with strace on the gadget counts its getdents64
# calls. The run fails when the gadget ends before it is over, or when a check
# saw no process (strace saw no poll of the gadget's event loop).
#
# Programs, where installed (after a row for an info file written straight
# into info/, the least change of the count): trash-put, gio trash, python3 -m send2trash,
# kioclient5 move FILE trash:/, Thunar's Move to Trash (through its D-Bus
# service, as its menu does), pcmanfm's Move to Trash (a click on the file
# and the Delete key).
#
#   TRASHLET_BIN=build/trashlet tests/bench/peer_trash_cpu.sh [ITEMS [FILES]]
# Not part of ctest: building a million-item trash alone takes about a minute.
set -uo pipefail
# Building the trash alone takes minutes on a busy machine.
E2E_DEADLINE=${E2E_DEADLINE:-3000}
source "$(dirname "$0")/../e2e/lib.sh"

items=${1:-1000000}
per_program=${2:-10}
E2E_WINDOW_TIMEOUT=30
e2e_require python3 strace
e2e_setup

trash=$XDG_DATA_HOME/Trash
files=$E2E_ROOT/files
mkdir -p "$files"
e2e_log "building a trash of $items items"
python3 - "$trash" "$items" <<'EOF'
import os, sys
trash, items = sys.argv[1], int(sys.argv[2])
for sub in ("info", "files"):
    os.makedirs(os.path.join(trash, sub), mode=0o700, exist_ok=True)
info = os.open(os.path.join(trash, "info"), os.O_RDONLY | os.O_DIRECTORY)
store = os.open(os.path.join(trash, "files"), os.O_RDONLY | os.O_DIRECTORY)
for i in range(items):
    name = "trashed item %d.txt" % i
    fd = os.open(name + ".trashinfo", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600, dir_fd=info)
    os.write(fd, b"[Trash Info]\nPath=/home/user/trashed%%20item%%20%d.txt\nDeletionDate=2024-01-01T12:00:00\n" % i)
    os.close(fd)
    os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600, dir_fd=store))
EOF
sync -f "$trash"

printf '[Config]\nLeft=100\nTop=100\nAutoUpdate=1\nInterval=200\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
gadget=$E2E_GADGET_PID

# The gadget's CPU time so far (nothing once it has ended).
cpu_ns() { cat /proc/"$gadget"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {if (NR) printf "%.0f\n", sum}'; }
# A figure taken from a gadget that ended counts nothing: the run fails.
require_gadget() { e2e__alive "$gadget" || e2e_die "the gadget ended during the run ($1)"; }
in_trash() { find "$trash/info" -maxdepth 1 -name '*.trashinfo' -printf . | wc -c; }

# Settled: the first count is over once a second costs under 20 ms.
for _ in $(seq 120); do
  before=$(cpu_ns)
  sleep 1
  require_gadget "its first count"
  (($(cpu_ns) - before < 20000000)) && break
done

# One plain pass over info/, the unit of the shares below: the median CPU
# time of three.
pass_ns=$(for _ in 1 2 3; do
  TIMEFORMAT='%3U %3S'
  { time ls -f "$trash/info" >/dev/null; } 2>&1 | awk '{printf "%.0f\n", ($1 + $2) * 1e9}'
done | sort -n | sed -n 2p)
((pass_ns > 0)) || e2e_die "could not time a plain pass over $trash/info"
printf 'one plain pass over %d items: %.1f ms of CPU\n' "$(in_trash)" "$(bc -l <<<"$pass_ns / 1000000")"

# ---- the programs, after the least change that alters the count: an info
# file written straight into info/ (what any count change costs the gadget,
# its display included)
info_only() { echo "[Trash Info]" >"$trash/info/${1##*/}.trashinfo"; }
trash_put() { trash-put "$1"; }
gio_trash() { gio trash "$1"; }
send2trash() { /usr/bin/python3 -m send2trash "$1"; }
kioclient() { QT_QPA_PLATFORM=offscreen kioclient5 move "$1" trash:/ 2>/dev/null; }
thunar_trash() {
  dbus-send --session --print-reply --dest=org.xfce.FileManager /org/xfce/FileManager \
    org.xfce.Trash.MoveToTrash array:string:"file://$1" string:"$DISPLAY" string:"" >/dev/null &&
    e2e_wait_until 10 test ! -e "$1"
}
pcmanfm_trash() {
  # The file is the only one in the window's folder: its icon is the first.
  local x y
  read -r x y < <(e2e_fm_icon 0)
  e2e_click "$x" "$y"
  xdotool key Delete
  e2e_wait_until 10 test ! -e "$1"
}

programs=(info_only)
command -v trash-put >/dev/null && programs+=(trash_put)
command -v gio >/dev/null && programs+=(gio_trash)
/usr/bin/python3 -c 'import send2trash.plat_gio' 2>/dev/null && programs+=(send2trash)
command -v kioclient5 >/dev/null && programs+=(kioclient)
if command -v thunar >/dev/null; then
  e2e__start thunar thunar --daemon
  if e2e_wait_until 20 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.xfce.FileManager; then
    programs+=(thunar_trash)
  else
    e2e_log "Thunar's D-Bus service did not come up"
  fi
fi
if command -v pcmanfm >/dev/null; then
  mkdir -p "$XDG_CONFIG_HOME/libfm" "$files/pcmanfm"
  # Move to Trash without a question, as a user who turned it off.
  printf '[config]\nconfirm_del=0\nconfirm_trash=0\n' >"$XDG_CONFIG_HOME/libfm/libfm.conf"
  # libfm counts the whole trash before pcmanfm shows its window.
  E2E_WINDOW_TIMEOUT=300 e2e_start_file_manager "$files/pcmanfm" 300 100
  programs+=(pcmanfm_trash)
fi

# One file to trash, where the program's window shows it.
new_file() {
  local dir=$files
  [[ $1 == pcmanfm_trash ]] && dir=$files/pcmanfm
  local path="$dir/$1 $2.txt"
  echo "$1 $2" >"$path"
  [[ $1 == pcmanfm_trash ]] && sleep 1  # the view shows the new file
  echo "$path"
}

# Per file, from the program's start until a second after it ended, less what
# the same time costs with nothing trashed; and the same from the moment its
# info file appeared (a program as slow as KDE's worker, which sizes the
# whole trash before each item, makes the first figure noisy).
now() { date +%s.%N; }
printf '%-14s %5s %10s %10s %10s %10s %9s %9s %8s\n' program files "CPU ms" "of a pass" "CPU ms" "of a pass" "idle ms/s" "idle s" "s/file"
printf '%-14s %5s %21s %21s\n' "" "" "per file, whole run" "after its info file"
for program in "${programs[@]}"; do
  count_before=$(in_trash)
  ns_all=0 seconds_all=0 ns_tail=0 seconds_tail=0
  for i in $(seq "$per_program"); do
    file=$(new_file "$program" "$i")
    info_file=$trash/info/${file##*/}.trashinfo
    n0=$(cpu_ns) s0=$(now)
    "$program" "$file" >/dev/null 2>&1 &
    runner=$!
    while [[ ! -e "$info_file" ]] && e2e__alive "$runner"; do sleep 0.01; done
    n1=$(cpu_ns) s1=$(now)
    wait "$runner" || e2e_fail "$program trashed $file"
    sleep 1
    n2=$(cpu_ns) s2=$(now)
    require_gadget "$program, file $i"
    ns_all=$((ns_all + n2 - n0)) ns_tail=$((ns_tail + n2 - n1))
    seconds_all=$(bc -l <<<"$seconds_all + $s2 - $s0") seconds_tail=$(bc -l <<<"$seconds_tail + $s2 - $s1")
  done
  e2e_check_eq "$program put $per_program items into the home trash" "$((count_before + per_program))" "$(in_trash)"
  # This program's idle cost: as long as its files took (at most 30 s), right after them.
  idle_seconds=$(bc -l <<<"if ($seconds_all > 30) 30 else $seconds_all")
  i0=$(cpu_ns) t0=$(now)
  sleep "$idle_seconds"
  i1=$(cpu_ns) t1=$(now)
  require_gadget "idle after $program"
  idle_rate=$(bc -l <<<"($i1 - $i0) / ($t1 - $t0)")  # ns a second
  per_file_ns() { bc -l <<<"($1 - $idle_rate * $2) / $per_program"; }
  all=$(per_file_ns "$ns_all" "$seconds_all") tail=$(per_file_ns "$ns_tail" "$seconds_tail")
  printf '%-14s %5d %10.3f %10.5f %10.3f %10.5f %9.3f %9.1f %8.2f\n' "$program" "$per_program" \
    "$(bc -l <<<"$all / 1000000")" "$(bc -l <<<"$all / $pass_ns")" \
    "$(bc -l <<<"$tail / 1000000")" "$(bc -l <<<"$tail / $pass_ns")" \
    "$(bc -l <<<"$idle_rate / 1000000")" "$(bc -l <<<"$t1 - $t0")" "$(bc -l <<<"$seconds_all / $per_program")"
done

# The directory passes the gadget makes for one more file per program.
for program in "${programs[@]}"; do
  file=$(new_file "$program" strace)
  # The event loop's polls show that strace saw the gadget at all.
  strace -f -c -e trace=getdents64,poll,ppoll -o "$E2E_ROOT/strace-$program.txt" -p "$gadget" 2>/dev/null &
  tracer=$!
  sleep 1
  "$program" "$file" || e2e_fail "$program trashed $file"
  sleep 1
  kill -INT "$tracer"
  wait "$tracer"
  require_gadget "strace of $program"
  polls=$(awk '$NF == "poll" || $NF == "ppoll" {sum += $4} END {print sum + 0}' "$E2E_ROOT/strace-$program.txt")
  calls=$(awk '$NF == "getdents64" {print $4}' "$E2E_ROOT/strace-$program.txt")
  if ((polls == 0)); then
    e2e_fail "strace saw the gadget while $program trashed (no poll of its event loop)"
  else
    e2e_check_eq "the refresh after $program makes no directory pass (getdents64 calls)" 0 "${calls:-0}"
  fi
done
e2e_check "the gadget ran to the end" e2e__alive "$gadget"

# The programs the session bus started for Thunar and KDE end with it, by their own ids.
bus_pid=$(head -n 1 "$E2E_ROOT/bus.pid")
for child in $(cat /proc/"$bus_pid"/task/*/children 2>/dev/null); do E2E_PIDS+=("$child"); done
e2e_finish
