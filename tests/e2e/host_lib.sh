# shellcheck shell=bash
# One desktop's rows, on top of lib.sh and tray_lib.sh: the checks every host's
# script runs on the gadget it started at Left=400 Top=300 (E2E_GADGET_WINDOW
# set), named after the host:
#   host_start_gadget HOST   the gadget at Left=400 Top=300, its window found
#   host_start_gadget_early  the same before any window manager runs, then
#   host_find_gadget HOST    once the host's window manager does
#   host_rows HOST     saved place; 64 x 64 unframed; no taskbar or pager entry;
#                      every workspace; a drag saves the true place; Always on
#                      Top (kept above, its place kept and saved); the tray icon's
#                      left click (hides, shows in place) and right click (the
#                      gadget's menu at the icon, closed by Escape)
# The script names its tray before: HOST_ICON_AT prints "X Y W H" of the gadget's
# icon in the host's tray, HOST_MENU_OPEN tells whether the menu of a right click
# on it is open (the gadget's own by default), HOST_SWITCH_WORKSPACE N and
# HOST_WORKSPACE switch to workspace N and name the one shown; HOST_LIMITS holds the rows the host
# itself keeps from being right ("always-on-top" ...), each checked for what the
# host does instead. The row "tray after a late host" is the script's own: it
# starts the tray host after the gadget.

HOST_ICON_AT=host_tint2_icon
HOST_MENU_OPEN=tray__popup_open
HOST_LIMITS=()
# Switching to workspace N (from 1), and the one shown.
HOST_SWITCH_WORKSPACE=host_set_desktop
HOST_WORKSPACE=host_current_desktop
host_set_desktop() { xdotool set_desktop "$(($1 - 1))"; }
host_current_desktop() { echo $(($(xprop -root _NET_CURRENT_DESKTOP | sed 's/.* = //') + 1)); }

host_tint2_icon() { host__geometry_of "$(e2e_tray_icon | head -n 1)"; }
host_docked_icon() { host__geometry_of "$(tray_docked_icon | head -n 1)"; }
# host_viewable_windows PID: the mapped windows of PID, one a line, each as
# "X Y W H override-redirect(yes|no) ID".
host_viewable_windows() {
  local window info
  for window in $(xwininfo -root -tree 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$(e2e_window_pid "$window")" == "$1" ]] || continue
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    awk -F: -v id="$window" '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
      /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } /Override Redirect State/ { o = $2 }
      END { printf "%d %d %d %d %s %s\n", x, y, w, h, o, id }' <<<"$info" | sed 's/  */ /g'
  done
  return 0
}
# host__green_in X Y W H: the screen there shows some of the icon's green.
host__green_in() {
  import -window root -crop "${3}x${4}+$1+$2" +repage txt:- 2>/dev/null | awk -F'[ ,:()]+' '
    NR > 1 && $4 > 120 && $4 > $3 + 50 && $4 > $5 + 30 { n++ } END { exit n < 10 }'
}
host__geometry_of() { [[ -n "$1" ]] && e2e_geometry "$1"; }
host__limited() { local limit; for limit in "${HOST_LIMITS[@]}"; do [[ "$limit" == "$1" ]] && return 0; done; return 1; }
host__has_icon() { "$HOST_ICON_AT" >/dev/null 2>&1; }
host__menu_closed() { ! "$HOST_MENU_OPEN"; }

# host_outermost WINDOW: the child of the root that holds WINDOW (its frame, or
# WINDOW itself when the window manager does not reparent).
host_outermost() {
  local window=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while parent=$(xwininfo -children -id "$window" | awk '/Parent window id:/ { print $4 }') &&
    [[ -n "$parent" && $((parent)) != $((root)) ]]; do
    window=$parent
  done
  echo "$window"
}

# host_wait_tray_icon HOST WHEN: the icon shows in the host's tray within 10 s.
host_wait_tray_icon() {
  e2e_check "$1: the tray icon shows $2" e2e_wait_until 10 host__has_icon
}

# host_saved_is HOST WHAT X Y: the window at X,Y, 64 x 64, and a click on it
# saves X,Y.
host_saved_is() {
  printf '[Config]\nLeft=1\nTop=1\n' >"$E2E_SETTINGS_FILE"
  e2e_click "$(($3 + 32))" "$(($4 + 32))"
  tray_wait_settings 3 Left="$3" Top="$4"
  e2e_check_eq "$1, $2: in its place, and a click saves it" "$3 $4 64 64 $3 $4" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"
}

host_rows() {
  local host=$1 state desktops ix iy iw ih
  e2e_check_eq "$host: at the saved place, 64 x 64" "400 300 64 64" "$(e2e_geometry)"
  e2e_check_eq "$host: no frame around it" "400 300 64 64" "$(e2e_geometry "$(host_outermost "$E2E_GADGET_WINDOW")")"
  state=$(e2e_net_wm_state)
  e2e_check_contains "$host: no taskbar entry" _NET_WM_STATE_SKIP_TASKBAR "$state"
  e2e_check_contains "$host: no pager entry" _NET_WM_STATE_SKIP_PAGER "$state"
  "$HOST_SWITCH_WORKSPACE" 2
  sleep 0.5
  e2e_check_eq "$host: on workspace 2" 2 "$("$HOST_WORKSPACE")"
  e2e_check "$host: shown on workspace 2" tray_gadget_shown
  "$HOST_SWITCH_WORKSPACE" 1
  sleep 0.5

  e2e_drag 432 332 532 382
  e2e_wait_until 3 e2e_at 500 350
  tray_wait_settings 3 Left=500 Top=350
  e2e_check_eq "$host: a drag moves the gadget and saves where it is" "500 350 64 64 500 350" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"

  tray_gadget_menu Position "Always on Top" || e2e_fail "$host: the menu did not open on the gadget"
  tray_wait_settings 3 TopMost=1
  e2e_wait_until 3 host__finds_gadget || e2e_fail "$host: no gadget window after Always on Top"
  e2e_wait_until 3 tray_gadget_shown
  if host__limited always-on-top; then
    e2e_pass "$host: Always on Top is the host's own limit (see README)"
  else
    e2e_check_contains "$host: Always on Top asks the window manager to keep it above" _NET_WM_STATE_ABOVE \
      "$(e2e_net_wm_state)"
  fi
  e2e_check_eq "$host, Always on Top: still on every workspace" 4294967295 \
    "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_WM_DESKTOP)"
  host_saved_is "$host" "Always on Top" 500 350

  e2e_wait_until 5 host__has_icon
  if read -r ix iy iw ih < <("$HOST_ICON_AT"); then
    e2e_check "$host: the tray icon is at least 16 x 16" test "$iw" -ge 16 -a "$ih" -ge 16
    e2e_check "$host: the tray icon is drawn (its green shows)" host__green_in "$ix" "$iy" "$iw" "$ih"
    # An icon window of the gadget's own takes clicks over its whole size:
    # one near its corner; a host that draws the icon itself, at its centre.
    if [[ "$HOST_ICON_AT" == host_docked_icon ]]; then
      e2e_click "$((ix + 2))" "$((iy + ih - 3))"
    else
      e2e_click "$((ix + iw / 2))" "$((iy + ih / 2))"
    fi
    e2e_check "$host: a left click on the tray icon hides the gadget" e2e_wait_until 3 tray_gadget_hidden
    # Past the double-click time: a second press that soon raises no click.
    sleep 0.6
    e2e_click "$((ix + iw / 2))" "$((iy + ih / 2))"
    e2e_check "$host: the next shows it" e2e_wait_until 3 tray_gadget_shown
    sleep 0.3
    host_saved_is "$host" "shown again from the tray" 500 350
    e2e_click "$((ix + iw / 2))" "$((iy + ih / 2))" 3
    if e2e_wait_until 3 "$HOST_MENU_OPEN"; then
      e2e_pass "$host: a right click on the tray icon opens the gadget's menu"
      if [[ "$HOST_MENU_OPEN" == tray__popup_open ]]; then
        local mx my mw mh dx dy
        read -r mx my mw mh < <(e2e_geometry "$(tray_popups | head -n 1)")
        # From the icon's centre to the nearest point of the menu.
        dx=$((ix + iw / 2 < mx ? mx - ix - iw / 2 : (ix + iw / 2 > mx + mw ? ix + iw / 2 - mx - mw : 0)))
        dy=$((iy + ih / 2 < my ? my - iy - ih / 2 : (iy + ih / 2 > my + mh ? iy + ih / 2 - my - mh : 0)))
        e2e_check "$host: the menu opens at the icon (within 50 pixels)" test $((dx * dx + dy * dy)) -le 2500
      fi
      xdotool key Escape
      e2e_check "$host: Escape closes the menu" e2e_wait_until 3 host__menu_closed
    else
      e2e_fail "$host: a right click on the tray icon opens the gadget's menu"
    fi
  else
    e2e_fail "$host: the tray icon's place"
  fi
}

# host_start_gadget_early: the gadget at Left=400 Top=300 before any window
# manager or tray runs (as autostart at login may start it); host_find_gadget
# then waits for the window manager to manage its window.
host_start_gadget_early() {
  host__launch_gadget
  sleep 1.5
}
host__launch_gadget() {
  printf '[Config]\nLeft=400\nTop=300\n' >"$E2E_SETTINGS_FILE"
  [[ -x "$E2E_GADGET_EXE" ]] || cp "$TRASHLET_BIN" "$E2E_GADGET_EXE"
  E2E_GADGET_LOG=$E2E_ROOT/logs/gadget.log
  "$E2E_GADGET_EXE" </dev/null >>"$E2E_GADGET_LOG" 2>&1 &
  E2E_GADGET_PID=$!
  E2E_PIDS+=("$E2E_GADGET_PID")
}
host_find_gadget() {
  e2e_wait_until 10 host__finds_gadget || e2e_die "$1 shows no gadget window"
  sleep 0.5
}

# The gadget's window: the one the window manager manages, or, where the
# gadget bypasses it, its mapped 64 x 64 window on the root.
host__gadget_window() {
  local window
  window=$(e2e_windows "$E2E_GADGET_PID" | head -n 1)
  if [[ -z "$window" ]]; then
    for window in $(xwininfo -root -children 2>/dev/null | awk '/\("trashlet" "Trashlet"\)  64x64/ { print $1 }'); do
      [[ "$(e2e_window_pid "$window")" == "$E2E_GADGET_PID" ]] &&
        xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
      window=""
    done
  fi
  [[ -n "$window" ]] && echo "$window"
}
host__finds_gadget() {
  local window
  window=$(host__gadget_window) || return 1
  E2E_GADGET_WINDOW=$window
}

# host_start_gadget: the gadget at Left=400 Top=300 on the running desktop.
host_start_gadget() {
  host__launch_gadget
  host_find_gadget "$1"
}
