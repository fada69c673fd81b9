# shellcheck shell=bash
# Wayland compositors for the end-to-end scripts, on top of lib.sh. sway and
# kwin_wayland refuse to run as root, so they run as nobody; the script first
# moves itself into a mount and network namespace of its own with a private
# /tmp, so that the compositor's XWayland display (its socket in /tmp/.X11-unix
# and its abstract socket) stays invisible to the rest of the machine.
#   wayland_enter_namespace "$@"   at the top of a script, before e2e_setup
#   wayland_start_compositor NAME COMMAND [ARG...]
#       starts the compositor as nobody with its own HOME, runtime folder and
#       session bus (WAYLAND_HOME, WAYLAND_RUNTIME, WAYLAND_BUS), waits for its
#       XWayland display, lets root's clients onto it and sets DISPLAY to it
#   wayland_as_compositor COMMAND [ARG...]   runs a command as the compositor's
#       user, in its environment (its session bus, runtime folder, display)

wayland_enter_namespace() {
  if [[ -z "${E2E_IN_NAMESPACE:-}" ]]; then
    command -v unshare >/dev/null && command -v setpriv >/dev/null ||
      e2e_skip "missing tools: unshare, setpriv (util-linux)"
    E2E_IN_NAMESPACE=1 exec unshare -m -n bash "$0" "$@" ||
      e2e_skip "unshare -m -n is not allowed here"
  fi
  # The old /tmp stays reachable through a descriptor, so that a checkout or
  # build folder under /tmp (a CI clone) can be carried into the new one.
  local old_tmp_fd
  exec {old_tmp_fd}</tmp
  mount --make-rprivate / && mount -t tmpfs -o mode=1777 trashlet-e2e /tmp ||
    e2e_skip "no private /tmp in the namespace (needs root)"
  wayland__carry_over "/proc/$$/fd/$old_tmp_fd" "$0" "${TRASHLET_BIN:-}" "${E2E_FRAME_GRABBER:-}"
  exec {old_tmp_fd}<&-
  mkdir -m 1777 /tmp/.X11-unix
  export TMPDIR=/tmp
}

# wayland__carry_over OLD_TMP PATH...: each PATH that lay under /tmp gets its
# top folder there back, bound from the old /tmp (not canonicalized: the
# descriptor's name would resolve to the new /tmp).
wayland__carry_over() {
  local old_tmp=$1 path top
  shift
  for path in "$@"; do
    [[ "$path" == /tmp/* ]] || continue
    top=${path#/tmp/}
    top=${top%%/*}
    [[ -e "/tmp/$top" ]] && continue
    mkdir -p "/tmp/$top" && mount --no-canonicalize --bind "$old_tmp/$top" "/tmp/$top" ||
      e2e_die "cannot carry /tmp/$top into the private /tmp"
  done
}

WAYLAND_HOME=""
WAYLAND_RUNTIME=""
WAYLAND_BUS=""
WAYLAND_COMPOSITOR_PID=""

wayland_as_compositor() { (wayland__exec_as_compositor "$@"); }
wayland__exec_as_compositor() {
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$WAYLAND_HOME" XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" \
    XDG_CONFIG_HOME="$WAYLAND_HOME/.config" XDG_DATA_HOME="$WAYLAND_HOME/.local/share" \
    XDG_CACHE_HOME="$WAYLAND_HOME/.cache" DBUS_SESSION_BUS_ADDRESS="$WAYLAND_BUS" \
    LANG=C.UTF-8 ${DISPLAY:+DISPLAY=$DISPLAY} ${WAYLAND_EXTRA_ENV[@]+"${WAYLAND_EXTRA_ENV[@]}"} "$@"
}
WAYLAND_EXTRA_ENV=()

wayland_start_compositor() {
  local name=$1 before socket pid
  shift
  chmod 755 "$E2E_ROOT"
  WAYLAND_HOME=$E2E_ROOT/compositor-home
  WAYLAND_RUNTIME=$E2E_ROOT/compositor-runtime
  mkdir -p "$WAYLAND_HOME/.config" "$WAYLAND_RUNTIME"
  chmod 700 "$WAYLAND_RUNTIME"
  chown -R nobody:nogroup "$WAYLAND_HOME" "$WAYLAND_RUNTIME"
  # The compositor's own session bus: a bus lets in its owner's uid alone.
  WAYLAND_BUS=unix:path=$WAYLAND_RUNTIME/bus
  wayland_as_compositor dbus-daemon --session --fork --address="$WAYLAND_BUS" --print-pid=4 \
    4>"$E2E_ROOT/compositor-bus.pid" </dev/null >"$E2E_ROOT/logs/compositor-dbus.log" 2>&1 ||
    e2e_die "no session bus for $name"
  E2E_PIDS+=("$(head -n 1 "$E2E_ROOT/compositor-bus.pid")")
  before=$(ls /tmp/.X11-unix)
  local saved_display=$DISPLAY
  unset DISPLAY
  e2e__start "$name" wayland__exec_as_compositor "$@"
  WAYLAND_COMPOSITOR_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$WAYLAND_COMPOSITOR_PID")
  wayland__new_socket() { [[ -n "$(comm -13 <(echo "$before") <(ls /tmp/.X11-unix))" ]]; }
  if ! e2e_wait_until 20 wayland__new_socket; then
    DISPLAY=$saved_display
    e2e_die "$name started no XWayland"
  fi
  socket=$(comm -13 <(echo "$before") <(ls /tmp/.X11-unix) | head -n 1)
  export DISPLAY=":${socket#X}"
  # XWayland lets in the compositor's user alone; root's clients (the harness's
  # tools and the gadget) are let in by that user.
  e2e_wait_until 10 wayland_as_compositor xhost +si:localuser:root || e2e_die "$name's XWayland does not answer"
  e2e_wait_until 10 xprop -root -len 0 _NET_NONE || e2e_die "root cannot reach $name's XWayland on $DISPLAY"
}
