#!/usr/bin/env bash
# Cinnamon 5.6 on X11 (muffin as window manager, its panel's legacy XEmbed tray),
# started after the gadget, as autostart at login can have it: every row of
# host_lib.sh with the icon docked in the panel's tray, and docked again after
# Cinnamon replaced itself. Cinnamon wants a system bus: a private bus stands
# in, with none of its services.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/host_lib.sh"

e2e_require cinnamon dbus-update-activation-environment
E2E_DEADLINE=100
e2e_setup --no-window-manager
E2E_HOME_IGNORE+=(.config/dconf .config/dconf/user .cinnamon .cinnamon/configs .local/share/cinnamon
  .cache/cinnamon .local/share/recently-used.xbel .config/cinnamon .local/share/applications .local/share/icc
  .config/pulse .local/share/keyrings .config/gtk-3.0)

dbus-daemon --session --fork --address="unix:path=$E2E_ROOT/system-bus" --print-pid=4 \
  4>"$E2E_ROOT/system-bus.pid" </dev/null >"$E2E_ROOT/logs/system-bus.log" 2>&1 || e2e_die "no stand-in system bus"
E2E_PIDS+=("$(head -n 1 "$E2E_ROOT/system-bus.pid")")
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$E2E_ROOT/system-bus
dbus-update-activation-environment DISPLAY
HOST_ICON_AT=host_docked_icon

CINNAMON_PID=""
start_cinnamon() {
  local previous=$CINNAMON_PID
  LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=X-Cinnamon \
    e2e__start cinnamon cinnamon --replace
  CINNAMON_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$CINNAMON_PID")
  if [[ -n "$previous" ]]; then
    e2e_wait_until 10 bash -c '! kill -0 "$1" 2>/dev/null' _ "$previous"
    e2e__forget_pid "$previous"
  fi
  e2e_wait_until 30 bash -c 'xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q "= 4"' || e2e_die "Cinnamon has no four workspaces"
}

host_start_gadget_early
start_cinnamon
host_find_gadget Cinnamon
host_wait_tray_icon Cinnamon "when Cinnamon started after the gadget"
host_rows Cinnamon
start_cinnamon
host_wait_tray_icon Cinnamon "after Cinnamon replaced itself"
e2e_finish
