# shellcheck shell=bash
# End-to-end harness for Trashlet: a virtual X display with a window manager (and
# optionally a tray host), a private session bus, a throwaway HOME with its own XDG
# folders, the gadget started from a temporary copy of its binary, real input
# through xdotool, screenshots, and checks that count failures.
#
# A test script sources this file and calls:
#   e2e_setup [--no-bus]      display, window manager, bus, folders; teardown on exit
#   e2e_start_tray            tint2 as notification-area host
#   e2e_start_gadget          start $TRASHLET_BIN (copied into the temporary root)
#   e2e_check ... / e2e_check_eq ...    checks, each printing "ok" or "FAIL"
#   e2e_finish                summary; exit status 1 when a check failed
# Every process the harness starts is recorded and ended by its own id.
#
# Variables after e2e_setup:
#   E2E_ROOT           the temporary root, removed at the end
#   E2E_APP_DIR        folder of the gadget's copy; its settings file is
#   E2E_SETTINGS_FILE  $E2E_APP_DIR/trashlet.ini
#   E2E_GADGET_EXE     path of the copy (exists after the first e2e_start_gadget)
#   E2E_GADGET_PID, E2E_GADGET_WINDOW   set by e2e_start_gadget
#   E2E_ACCOUNT_HOME   the home of the password database; /run/user is a
#                      private tmpfs in this script's mount namespace
#   E2E_HOME_IGNORE    paths below HOME (relative) that e2e_files_under_home leaves out;
#                      a test that starts another peer (pcmanfm ...) appends its files

E2E_NAME=$(basename "${BASH_SOURCE[1]:-$0}" .sh)

# The gadget keeps to one copy per user, its lock in /run/user/UID or else in
# the home of the password database, whatever the environment says. So that
# the gadgets of the scripts running side by side (and the user's own) do not
# meet, each script moves itself into a mount namespace of its own, where
# e2e_setup puts private folders over those places (e2e__private_lock_places).
# It runs the script ($E2E_SCRIPT, else $0) again there with its arguments.
if [[ -z "${E2E_OWN_MOUNTS:-}" ]]; then
  if unshare --mount --propagation private true 2>/dev/null; then
    E2E_OWN_MOUNTS=1 exec unshare --mount --propagation private -- bash "${E2E_SCRIPT:-$0}" "$@"
  elif unshare --user --map-current-user --mount true 2>/dev/null; then
    E2E_OWN_MOUNTS=1 exec unshare --user --map-current-user --mount --propagation private -- \
      bash "${E2E_SCRIPT:-$0}" "$@"
  fi
  E2E_OWN_MOUNTS=none
fi
E2E_ROOT=""
E2E_PIDS=()          # every process started, in start order
E2E_PEER_PIDS=()     # window manager, tray host: their windows are not the gadget's
E2E_CHECKS=0
E2E_FAILURES=0
E2E_GADGET_PID=""
E2E_GADGET_WINDOW=""
E2E_GADGET_LOG=""
E2E_WM_PID=""
E2E_GADGET_LAUNCHER=()  # a command that runs the gadget (and execs it), e.g. env ...
E2E_TEARDOWN_HOOKS=()   # commands the teardown runs first, before it ends the processes
E2E_WINDOW_TIMEOUT=${E2E_WINDOW_TIMEOUT:-10}  # seconds to wait for a window to appear
E2E_DEADLINE=${E2E_DEADLINE:-90}               # the whole script ends (cleanly) after this
E2E_SCREEN=${E2E_SCREEN:-1280x800x24}
E2E_HOME_IGNORE=(
  # folders e2e_setup creates
  .cache .config .local .local/share
  # openbox keeps its log in the cache folder
  .cache/openbox .cache/openbox/openbox.log
  # tint2 caches the icon theme lookups of its launcher
  .cache/tint2 .cache/tint2/icon.cache
)

# ---------------------------------------------------------------- reporting

e2e_log() { printf 'e2e[%s]: %s\n' "$E2E_NAME" "$*" >&2; }

# Ends the script as skipped (ctest: SKIP_RETURN_CODE 77).
e2e_skip() {
  printf 'SKIP: %s\n' "$*"
  exit 77
}

# Ends the script as failed, after the teardown.
e2e_die() {
  printf 'FATAL: %s\n' "$*"
  E2E_FAILURES=$((E2E_FAILURES + 1))
  exit 1
}

e2e_pass() {
  E2E_CHECKS=$((E2E_CHECKS + 1))
  printf 'ok   - %s\n' "$1"
}

# e2e_fail DESCRIPTION [DETAIL...]
e2e_fail() {
  E2E_CHECKS=$((E2E_CHECKS + 1))
  E2E_FAILURES=$((E2E_FAILURES + 1))
  printf 'FAIL - %s\n' "$1"
  shift
  local line
  for line in "$@"; do printf '         %s\n' "$line"; done
}

# e2e_check DESCRIPTION COMMAND [ARG...]: passes when the command succeeds.
e2e_check() {
  local description=$1
  shift
  local output
  if output=$("$@" 2>&1); then
    e2e_pass "$description"
  else
    e2e_fail "$description" "command failed: $*" ${output:+"output: $output"}
  fi
}

# e2e_check_eq DESCRIPTION EXPECTED ACTUAL
e2e_check_eq() {
  if [[ "$2" == "$3" ]]; then
    e2e_pass "$1"
  else
    e2e_fail "$1" "expected: '$2'" "actual:   '$3'"
  fi
}

# e2e_check_contains DESCRIPTION NEEDLE HAYSTACK: NEEDLE is one whole line of HAYSTACK.
e2e_check_contains() {
  if grep -qxF -- "$2" <<<"$3"; then
    e2e_pass "$1"
  else
    e2e_fail "$1" "missing line: '$2'" "in: '$(tr '\n' ' ' <<<"$3")'"
  fi
}

# e2e_check_empty DESCRIPTION VALUE
e2e_check_empty() {
  if [[ -z "$2" ]]; then
    e2e_pass "$1"
  else
    e2e_fail "$1" "expected nothing, got:" "$2"
  fi
}

# Prints the summary and ends the script: 0 when every check passed.
e2e_finish() {
  if ((E2E_FAILURES > 0)); then
    printf '%s: %d of %d checks failed\n' "$E2E_NAME" "$E2E_FAILURES" "$E2E_CHECKS"
    exit 1
  fi
  if ((E2E_CHECKS == 0)); then
    printf '%s: no check ran\n' "$E2E_NAME"
    exit 1
  fi
  printf '%s: all %d checks passed\n' "$E2E_NAME" "$E2E_CHECKS"
  exit 0
}

# ---------------------------------------------------------------- processes

# e2e_require TOOL...: skips the test when a tool is missing.
e2e_require() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  ((${#missing[@]} == 0)) || e2e_skip "missing tools: ${missing[*]} (scripts/install-deps installs them)"
}

# e2e_wait_until SECONDS COMMAND [ARG...]: polls every 0.1 s; fails when time runs out.
e2e_wait_until() {
  local tries=$(($1 * 10))
  shift
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

e2e__alive() {
  # A child that has exited stays a zombie until it is waited for: that is not alive.
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n "$state" && "$state" != Z ]]
}

e2e__start_time() { awk '{print $22}' "/proc/$1/stat" 2>/dev/null; }

# e2e_stop_pid PID: asks the process to end, and kills it after 3 s.
e2e_stop_pid() {
  local pid=$1 tries=30
  kill -TERM "$pid" 2>/dev/null || true
  while ((tries-- > 0)) && e2e__alive "$pid"; do sleep 0.1; done
  if e2e__alive "$pid"; then
    e2e_log "process $pid did not end on SIGTERM; killing it"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

e2e__forget_pid() {
  local pid=$1 kept=() p
  for p in "${E2E_PIDS[@]}"; do [[ "$p" == "$pid" ]] || kept+=("$p"); done
  E2E_PIDS=("${kept[@]}")
}

# Ends the script with SIGTERM once the deadline is reached, so that the teardown
# still runs (a test runner's own timeout would kill the script outright and leave
# the forked bus daemon behind).
e2e__start_watchdog() {
  local main=$$ started
  started=$(e2e__start_time $$)
  (
    exec >/dev/null 2>&1
    sleep "$E2E_DEADLINE" &
    sleeper=$!
    trap 'kill "$sleeper"; exit 0' TERM
    wait "$sleeper"
    [[ "$(e2e__start_time "$main")" == "$started" ]] && kill -TERM "$main"
  ) &
  E2E_PIDS+=($!)
}

e2e__on_signal() {
  printf 'FATAL: stopped by SIG%s (the deadline is %s s)\n' "$1" "$E2E_DEADLINE"
  E2E_FAILURES=$((E2E_FAILURES + 1))
  exit 1
}

e2e_teardown() {
  local status=$?
  trap - EXIT
  trap "" TERM INT HUP PIPE  # the cleanup runs to its end; output to a closed pipe is dropped
  local hook
  for hook in "${E2E_TEARDOWN_HOOKS[@]}"; do eval "$hook" || true; done
  if [[ -n "$E2E_ROOT" && -d "$E2E_ROOT" ]] && ((E2E_FAILURES > 0 || (status != 0 && status != 77))); then
    e2e__save_evidence
  fi
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop_pid "${E2E_PIDS[i]}"; done
  E2E_PIDS=()
  [[ -n "$E2E_ROOT" ]] && rm -rf "$E2E_ROOT"
  E2E_ROOT=""
  exit "$status"
}

# On failure: the logs of the gadget and its peers, and a screenshot kept outside
# the temporary root.
e2e__save_evidence() {
  local log
  for log in "$E2E_ROOT"/logs/*.log; do
    [[ -s "$log" ]] || continue
    printf -- '--- %s (last lines)\n' "$(basename "$log")"
    tail -n "${E2E_LOG_LINES:-20}" "$log"
  done
  if [[ -n "${DISPLAY:-}" ]]; then
    local shot
    shot="${E2E_EVIDENCE_DIR:-${TMPDIR:-/tmp}}/trashlet-e2e-$E2E_NAME-$$.png"
    import -window root "$shot" 2>/dev/null && printf 'screenshot at failure: %s\n' "$shot"
  fi
}

# e2e__start LOGNAME COMMAND [ARG...]: starts a process in the background, records
# its pid in E2E_LAST_PID and E2E_PIDS, and sends its output to logs/LOGNAME.log.
e2e__start() {
  local name=$1
  shift
  "$@" </dev/null >"$E2E_ROOT/logs/$name.log" 2>&1 &
  E2E_LAST_PID=$!
  E2E_PIDS+=("$E2E_LAST_PID")
}

# ---------------------------------------------------------------- session

# e2e_setup [--no-bus] [--no-window-manager] [--monitors]: the temporary root, the
# isolated folders, a private session bus (or, with --no-bus, a bus address that
# leads nowhere, so that libdbus does not start a daemon of its own), Xvfb on a
# free display and openbox (its pid in E2E_WM_PID) unless --no-window-manager.
# With --monitors the X server is Xorg with the dummy driver instead, whose RandR
# outputs DUMMY0 ... DUMMY15 take any layout (e2e_monitors); Xvfb has one monitor.
e2e_setup() {
  local bus=private window_manager=openbox server=xvfb arg
  for arg in "$@"; do
    case "$arg" in
      --no-bus) bus=none ;;
      --no-window-manager) window_manager=none ;;
      --monitors) server=xorg ;;
      *) e2e_die "e2e_setup: unknown option $arg" ;;
    esac
  done
  e2e_require Xvfb openbox xdotool xprop xwininfo import convert dbus-daemon
  if [[ "$server" == xorg ]]; then
    e2e_require Xorg xrandr
    [[ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ]] ||
      e2e_skip "no dummy video driver for Xorg (apt-get install xserver-xorg-video-dummy)"
  fi

  trap e2e_teardown EXIT
  trap 'e2e__on_signal TERM' TERM
  trap 'e2e__on_signal INT' INT
  # A closed output pipe or terminal must not end the script before its teardown.
  trap 'E2E_FAILURES=$((E2E_FAILURES + 1)); exit 1' HUP PIPE

  E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/trashlet-e2e.XXXXXX")
  mkdir -p "$E2E_ROOT/logs" "$E2E_ROOT/app"
  E2E_APP_DIR=$E2E_ROOT/app
  E2E_SETTINGS_FILE=$E2E_APP_DIR/trashlet.ini
  E2E_GADGET_EXE=$E2E_APP_DIR/trashlet
  e2e__start_watchdog
  e2e__private_lock_places

  export HOME=$E2E_ROOT/home
  export XDG_DATA_HOME=$HOME/.local/share
  export XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$E2E_ROOT/runtime
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  # Nothing of the caller's desktop may leak in: no Wayland, no platform choice,
  # no theme plugin, no session manager.
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE \
    SESSION_MANAGER XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION
  export LANG=C.UTF-8 LC_ALL=C.UTF-8

  if [[ "$bus" == private ]]; then
    local address pid
    dbus-daemon --session --fork --address="unix:path=$E2E_ROOT/bus" \
      --print-address=3 --print-pid=4 3>"$E2E_ROOT/bus.address" 4>"$E2E_ROOT/bus.pid" \
      </dev/null >"$E2E_ROOT/logs/dbus.log" 2>&1 || e2e_die "dbus-daemon did not start"
    address=$(head -n 1 "$E2E_ROOT/bus.address")
    pid=$(head -n 1 "$E2E_ROOT/bus.pid")
    [[ -n "$address" && -n "$pid" ]] || e2e_die "dbus-daemon printed no address or pid"
    E2E_PIDS+=("$pid")
    export DBUS_SESSION_BUS_ADDRESS=$address
  else
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  fi

  # The server picks a free display itself and reports its number on fd 5.
  # Without -noreset the server resets whenever its last client disconnects, and
  # a client that connects during the reset (openbox right after the probe
  # below) fails.
  if [[ "$server" == xorg ]]; then
    e2e__write_xorg_config "$E2E_ROOT/xorg.conf"
    mkdir -p "$E2E_ROOT/xorg.conf.d"
    Xorg -displayfd 5 -config "$E2E_ROOT/xorg.conf" -configdir "$E2E_ROOT/xorg.conf.d" \
      -logfile "$E2E_ROOT/logs/xorg-server.log" -nolisten tcp -noreset -novtswitch \
      5>"$E2E_ROOT/display" </dev/null >"$E2E_ROOT/logs/xorg.log" 2>&1 &
  else
    Xvfb -displayfd 5 -screen 0 "$E2E_SCREEN" -nolisten tcp -noreset \
      5>"$E2E_ROOT/display" </dev/null >"$E2E_ROOT/logs/xvfb.log" 2>&1 &
  fi
  E2E_PIDS+=($!)
  local xserver=$!
  e2e_wait_until 10 test -s "$E2E_ROOT/display" || e2e_die "$server reported no display"
  export DISPLAY=":$(head -n 1 "$E2E_ROOT/display")"
  e2e_wait_until 10 xprop -root -len 0 _NET_NONE || e2e_die "$server on $DISPLAY does not answer"
  e2e__alive "$xserver" || e2e_die "$server ended at once"

  [[ "$window_manager" == openbox ]] && e2e_start_window_manager openbox openbox --sm-disable
}

# A private /run/user with the user's runtime folder in it, inside the
# script's mount namespace; where the system has no /run/user, a private
# folder over the home of the password database instead.
e2e__private_lock_places() {
  E2E_ACCOUNT_HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
  if [[ "$E2E_OWN_MOUNTS" == none ]]; then
    e2e_log "no mount namespace here: the gadgets share the lock of the user's own"
    return 0
  fi
  if [[ -d /run/user ]]; then
    mount -t tmpfs -o mode=0755,size=1m trashlet-e2e-run /run/user || e2e_die "cannot mount a private /run/user"
    mkdir -m 0700 "/run/user/$(id -u)"
  else
    e2e_private_account_home || e2e_log "the gadgets share the lock in $E2E_ACCOUNT_HOME"
  fi
}

# e2e_private_account_home: a private empty folder over the home of the
# password database (E2E_ACCOUNT_HOME), inside the script's mount namespace;
# fails when that home holds the test's own files (the temporary root, the
# script, the program).
e2e_private_account_home() {
  [[ "$E2E_OWN_MOUNTS" != none && -d "$E2E_ACCOUNT_HOME" ]] || return 1
  local home path
  home=$(realpath "$E2E_ACCOUNT_HOME")
  for path in "$E2E_ROOT" "$0" "${TRASHLET_BIN:-}"; do
    [[ -n "$path" && "$(realpath -m "$path")/" == "$home/"* ]] && return 1
  done
  mkdir -p -m 0700 "$E2E_ROOT/account-home"
  mount --bind "$E2E_ROOT/account-home" "$home"
}

# e2e_with_own_lock COMMAND [ARG...]: execs COMMAND (its pid stays the caller's)
# in a mount namespace of its own with a fresh /run/user/UID, so that the gadget
# it starts takes a lock of its own beside the others (scripts/run --looks).
e2e_with_own_lock() {
  exec unshare --mount --propagation private -- bash -c '
    if [[ -d /run/user ]]; then
      mount -t tmpfs -o mode=0755,size=1m trashlet-e2e-run /run/user && mkdir -m 0700 "/run/user/$(id -u)"
    else
      mount --bind "$(mktemp -d)" "$(getent passwd "$(id -u)" | cut -d: -f6)"
    fi || exit 1
    exec "$@"' bash "$@"
}

# Xorg with the dummy driver: one screen of up to 4096 x 2048 pixels, no input
# devices (xdotool's XTEST devices are always there).
e2e__write_xorg_config() {
  cat >"$1" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
CONF
}

# e2e_monitors OUTPUT=WxH+X+Y[*]...: lays out the dummy driver's outputs (after
# e2e_setup --monitors); the one marked * is the primary monitor, the others are
# turned off. Returns once the root window has the new size.
e2e_monitors() {
  local spec output geometry mode position args=() used=() width=0 height=0 w h x y
  for spec in "$@"; do
    output=${spec%%=*}
    geometry=${spec#*=}
    mode=${geometry%%+*}
    position=${geometry#*+}
    position=${position%\*}
    xrandr --addmode "$output" "$mode" 2>/dev/null
    args+=(--output "$output" --mode "$mode" --pos "${position/+/x}")
    [[ "$geometry" == *\* ]] && args+=(--primary)
    used+=("$output")
    IFS='x+' read -r w h x y <<<"${geometry%\*}"
    ((x + w > width)) && width=$((x + w))
    ((y + h > height)) && height=$((y + h))
  done
  for output in $(xrandr | awk '/^DUMMY[0-9]+ / { print $1 }'); do
    [[ " ${used[*]} " == *" $output "* ]] || args+=(--output "$output" --off)
  done
  xrandr --fb "${width}x${height}" "${args[@]}" || return 1
  e2e_wait_until 5 e2e__root_is "$width" "$height"
}
e2e__root_is() { xwininfo -root | grep -q "geometry ${1}x${2}+"; }

# e2e_start_window_manager NAME COMMAND [ARG...]: starts a window manager (after
# ending the one running) and waits until it manages the screen.
e2e_start_window_manager() {
  local name=$1 tries=100
  shift
  e2e_stop_window_manager
  e2e__start "$name" "$@"
  E2E_WM_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$E2E_WM_PID")
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    e2e__alive "$E2E_WM_PID" || e2e_die "$name ended at once"
    ((tries-- > 0)) || e2e_die "$name did not start"
    sleep 0.1
  done
}

# Ends the window manager started last, if any, and the root's note of it.
e2e_stop_window_manager() {
  [[ -n "${E2E_WM_PID:-}" ]] || return 0
  e2e_stop_pid "$E2E_WM_PID"
  e2e__forget_pid "$E2E_WM_PID"
  E2E_WM_PID=""
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  return 0
}

# Starts tint2 as notification-area host, with a copy of the system's default
# configuration (without -c it writes one into the user's configuration folder).
e2e_start_tray() {
  e2e_require tint2
  local config=$E2E_ROOT/tint2rc
  cp /etc/xdg/tint2/tint2rc "$config" || e2e_die "no /etc/xdg/tint2/tint2rc"
  e2e__start tint2 tint2 -c "$config"
  local pid=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$pid")
  e2e_wait_until 10 e2e__has_window_of "$pid" || e2e_die "tint2 showed no panel"
  # The panel maps after the tray selection was taken; give it a moment to settle.
  sleep 0.3
}

e2e__has_window_of() { [[ -n "$(e2e_windows "$1")" ]]; }

# ---------------------------------------------------------------- the gadget

# e2e_start_gadget [ARG...]: copies $TRASHLET_BIN into the temporary root (so that
# the settings file beside the executable lands there), starts it in the background
# and waits until the window manager manages its window. Sets E2E_GADGET_PID and
# E2E_GADGET_WINDOW. Returns 1 (with a message) when no window appears.
e2e_start_gadget() {
  local bin=${TRASHLET_BIN:-}
  [[ -n "$bin" ]] || e2e_die "TRASHLET_BIN is not set (the path of the built trashlet)"
  [[ -x "$bin" ]] || e2e_die "TRASHLET_BIN=$bin is not an executable file"
  [[ -x "$E2E_GADGET_EXE" ]] || cp "$bin" "$E2E_GADGET_EXE"
  E2E_GADGET_LOG=$E2E_ROOT/logs/gadget.log
  "${E2E_GADGET_LAUNCHER[@]}" "$E2E_GADGET_EXE" "$@" </dev/null >>"$E2E_GADGET_LOG" 2>&1 &
  E2E_GADGET_PID=$!
  E2E_PIDS+=("$E2E_GADGET_PID")
  E2E_GADGET_WINDOW=""
  local tries=$((E2E_WINDOW_TIMEOUT * 10))
  while ! e2e__has_window_of "$E2E_GADGET_PID" && e2e__alive "$E2E_GADGET_PID" && ((tries-- > 0)); do
    sleep 0.1
  done
  if ! e2e__has_window_of "$E2E_GADGET_PID"; then
    if e2e__alive "$E2E_GADGET_PID"; then
      printf 'no gadget window within %s s (pid %s)\n' "$E2E_WINDOW_TIMEOUT" "$E2E_GADGET_PID"
    else
      wait "$E2E_GADGET_PID"
      printf 'the gadget ended with status %s before it showed a window\n' "$?"
      e2e__forget_pid "$E2E_GADGET_PID"
    fi
    [[ -s "$E2E_GADGET_LOG" ]] && sed 's/^/  gadget: /' "$E2E_GADGET_LOG"
    return 1
  fi
  E2E_GADGET_WINDOW=$(e2e_window_id)
}

# Ends the gadget started last (SIGTERM, then SIGKILL after 3 s).
e2e_stop_gadget() {
  [[ -n "$E2E_GADGET_PID" ]] || return 0
  e2e_stop_pid "$E2E_GADGET_PID"
  e2e__forget_pid "$E2E_GADGET_PID"
  E2E_GADGET_PID=""
  E2E_GADGET_WINDOW=""
}

# e2e_signal_gadget SIGNAL: sends it to the gadget started last and waits for
# it to end; sets status to its exit status ("running" when it is still there
# after 10 s).
e2e_signal_gadget() {
  local pid=$E2E_GADGET_PID tries=100
  kill -s "$1" "$pid"
  while ((tries-- > 0)) && e2e__alive "$pid"; do sleep 0.1; done
  if e2e__alive "$pid"; then
    status=running
    return
  fi
  wait "$pid"
  status=$?
  e2e__forget_pid "$pid"
  E2E_GADGET_PID=""
}

# The gadget's output so far (stdout and stderr).
e2e_gadget_log() { cat "$E2E_GADGET_LOG" 2>/dev/null; }

# e2e_windows [PID]: the windows the window manager manages and shows
# (_NET_CLIENT_LIST), one hex id a line: those of PID, or without PID all that do not
# belong to the harness's own peers (openbox, tint2). Override-redirect windows, such
# as popup menus and the tray icon embedded in tint2, are never in this list.
e2e_windows() {
  local want=${1:-} window pid peer
  for window in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    pid=$(e2e_window_pid "$window")
    if [[ -n "$want" ]]; then
      [[ "$pid" == "$want" ]] && echo "$window"
    else
      for peer in "${E2E_PEER_PIDS[@]}"; do [[ "$pid" == "$peer" ]] && continue 2; done
      echo "$window"
    fi
  done
  return 0
}

# e2e_window_pid WINDOW: the _NET_WM_PID of a window (empty when it has none).
e2e_window_pid() {
  xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/^_NET_WM_PID(CARDINAL) = //p'
}

# e2e_window_id [PID]: the one managed window of the gadget (or of PID); fails and
# says so when there is none or more than one.
e2e_window_id() {
  local pid=${1:-$E2E_GADGET_PID} windows count
  windows=$(e2e_windows "$pid")
  count=$(grep -c . <<<"$windows" || true)
  if ((count != 1)); then
    printf 'expected one window of pid %s, found %s: %s\n' "$pid" "$count" "$(tr '\n' ' ' <<<"$windows")" >&2
    return 1
  fi
  echo "$windows"
}

# e2e_geometry [WINDOW]: "X Y WIDTH HEIGHT" of a window in screen coordinates.
e2e_geometry() {
  local window=${1:-$E2E_GADGET_WINDOW}
  xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
    END { if (w == "") exit 1; printf "%d %d %d %d\n", x, y, w, h }'
}

# e2e_at X Y [WINDOW]: the window's top left corner is at X,Y; for e2e_wait_until,
# which runs its command anew each time (a "$(...)" in its arguments is read once).
e2e_at() { [[ "$(e2e_geometry "${3:-$E2E_GADGET_WINDOW}" | cut -d' ' -f1,2)" == "$1 $2" ]]; }

# e2e_net_wm_state [WINDOW]: the atoms of the window's _NET_WM_STATE, one a line.
e2e_net_wm_state() {
  local window=${1:-$E2E_GADGET_WINDOW}
  xprop -id "$window" _NET_WM_STATE | sed -n 's/^_NET_WM_STATE(ATOM) = //p' | tr -s ', ' '\n' | grep .
  return 0
}

# e2e_window_property WINDOW NAME: the value part of xprop's answer for one property.
e2e_window_property() {
  xprop -id "$1" "$2" | sed -n "s/^$2([^)]*) = //p"
}

# ---------------------------------------------------------------- the screen

# e2e_screenshot FILE: the whole screen as a picture (the format follows FILE's extension).
e2e_screenshot() { import -window root "$1"; }

# e2e_pixel X Y [FILE]: the colour of one pixel as R,G,B (0..255), from FILE or from a
# fresh grab of the screen.
e2e_pixel() {
  local x=$1 y=$2 file=${3:-}
  if [[ -n "$file" ]]; then
    # Crop first: fx over a whole screen picture takes seconds.
    convert "$file" -crop "1x1+$x+$y" +repage -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
  else
    import -window root -crop "1x1+$x+$y" +repage -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
  fi
}

# ---------------------------------------------------------------- input
# Real input through the X server. Pauses between the steps let the toolkit see
# each event on its own (moves without pauses never start a drag).

# e2e_move X Y: moves the pointer to screen position X,Y and waits until it is
# there. (xdotool's --sync waits for a motion, which never comes when the
# pointer is already in place.)
e2e_move() {
  local here
  here=$(xdotool getmouselocation 2>/dev/null | awk '{ sub("x:", "", $1); sub("y:", "", $2); print $1, $2 }')
  [[ "$here" == "$1 $2" ]] && return 0
  xdotool mousemove --sync "$1" "$2"
}

# e2e_click X Y [BUTTON]: moves the pointer to screen position X,Y and clicks.
e2e_click() {
  e2e_move "$1" "$2"
  sleep 0.15
  xdotool click "${3:-1}"
  sleep 0.15
}

# e2e_double_click X Y
e2e_double_click() {
  e2e_move "$1" "$2"
  sleep 0.15
  xdotool click --repeat 2 --delay 80 1
  sleep 0.15
}

# e2e_drag X1 Y1 X2 Y2 [BUTTON]: presses at X1,Y1, moves in 20 steps to X2,Y2,
# wiggles one pixel there and releases.
e2e_drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 button=${5:-1} step
  e2e_move "$x1" "$y1"
  sleep 0.2
  xdotool mousedown "$button"
  sleep 0.2
  for step in $(seq 1 20); do
    xdotool mousemove "$((x1 + (x2 - x1) * step / 20))" "$((y1 + (y2 - y1) * step / 20))"
    sleep 0.04
  done
  xdotool mousemove "$((x2 + 1))" "$y2"
  sleep 0.2
  xdotool mousemove "$x2" "$y2"
  sleep 0.2
  xdotool mouseup "$button"
  sleep 0.2
}

# e2e_key KEY...: key strokes to the focused window, e.g. e2e_key alt+F4
e2e_key() {
  xdotool key --delay 80 "$@"
  sleep 0.15
}

# ---------------------------------------------------------------- files

# e2e_files_under_home: every file and folder below HOME (relative, folders end in
# "/"), except the ones e2e_setup made and the ones the harness's peers write
# (E2E_HOME_IGNORE).
e2e_files_under_home() {
  local ignore
  ignore=$(printf '%s\n' "${E2E_HOME_IGNORE[@]}")
  find "$HOME" -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | sort |
    while IFS= read -r path; do
      grep -qxF -- "${path%/}" <<<"$ignore" || printf '%s\n' "$path"
    done
}

# ---------------------------------------------------------------- tray

# e2e_tray_icon [PID]: the gadget's icon window embedded in tint2's notification
# area (empty when it shows none). Needs e2e_start_tray.
e2e_tray_icon() {
  local pid=${1:-$E2E_GADGET_PID} panel window
  # The panel by its class: not every window manager leaves its _NET_WM_PID
  # (icewm removes it).
  for panel in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    [[ "$(e2e_window_property "$panel" WM_CLASS)" == '"tint2", "Tint2"' ]] || continue
    for window in $(xwininfo -id "$panel" -tree | grep -o '^ *0x[0-9a-f]*'); do
      [[ "$(e2e_window_pid "$window")" == "$pid" ]] || continue
      xwininfo -id "$window" | grep -q 'Map State: IsViewable' && echo "$window"
    done
  done
  return 0
}

# e2e_click_at WINDOW DX DY [BUTTON]: clicks at DX,DY inside a window.
e2e_click_at() {
  local x y
  read -r x y _ _ < <(e2e_geometry "$1")
  e2e_click "$((x + $2))" "$((y + $3))" "${4:-1}"
}

# ---------------------------------------------------------------- file manager

# e2e_start_file_manager DIR [X Y]: opens DIR in pcmanfm, in icon view, as a
# 500 x 400 window whose frame is moved to X,Y (default 700,100); sets E2E_FM_PID
# and E2E_FM_WINDOW. Icons are laid out by name; e2e_fm_icon gives their centres.
# Drag an icon onto the gadget with e2e_drag.
e2e_start_file_manager() {
  e2e_require pcmanfm
  local dir=$1 x=${2:-700} y=${3:-100}
  mkdir -p "$XDG_CONFIG_HOME/pcmanfm/default"
  printf '[ui]\nwin_width=500\nwin_height=400\nview_mode=icon\nshow_hidden=0\n' \
    >"$XDG_CONFIG_HOME/pcmanfm/default/pcmanfm.conf"
  # pcmanfm keeps its settings and those of libfm in the configuration folder.
  E2E_HOME_IGNORE+=(
    .config/pcmanfm .config/pcmanfm/default .config/pcmanfm/default/pcmanfm.conf
    .config/libfm .config/libfm/libfm.conf
    # and the thumbnail cache folders of the freedesktop.org thumbnail rules
    .cache/thumbnails .cache/thumbnails/large .cache/thumbnails/normal
    .cache/thumbnails/fail
  )
  e2e__start pcmanfm pcmanfm "$dir"
  E2E_FM_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$E2E_FM_PID")
  e2e_wait_until "$E2E_WINDOW_TIMEOUT" e2e__has_window_of "$E2E_FM_PID" ||
    e2e_die "pcmanfm showed no window"
  E2E_FM_WINDOW=$(e2e_window_id "$E2E_FM_PID") || e2e_die "pcmanfm showed more than one window"
  xdotool windowmove --sync "$E2E_FM_WINDOW" "$x" "$y" 2>/dev/null ||
    xdotool windowmove "$E2E_FM_WINDOW" "$x" "$y"
  sleep 0.5  # the view lays its icons out after the window settled
}

# e2e_fm_icon INDEX: "X Y" on the screen of the centre of the INDEX-th icon (0, 1, 2:
# the first row, in name order) of the file manager's window, as measured with its
# default theme at 500 x 400.
e2e_fm_icon() {
  local x y
  read -r x y _ _ < <(e2e_geometry "$E2E_FM_WINDOW")
  echo "$((x + 206 + $1 * 94)) $((y + 95))"
}
