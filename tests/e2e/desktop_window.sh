#!/usr/bin/env bash
# The gadget on the desktops of openbox, xfwm4, KWin (X11), fluxbox and icewm:
# listed as "Trashlet" (never its caption "Form1"), at its saved place without a
# frame, moved by a drag that saves where it is, out of taskbars and pagers, and
# on every workspace: still shown after a
# workspace switch, also after Always on Top replaced its native window and after
# the tray icon hid and showed it, each time in its place, which a save holds. A window manager that is not installed is
# left out and named; with none of the optional ones the script still runs the
# first two.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/host_lib.sh"

e2e_setup
e2e_require wmctrl

on_workspace() { [[ "$(xprop -root _NET_CURRENT_DESKTOP | sed 's/.* = //')" == "$1" ]]; }

# expect_on_every_workspace WM WHEN: the marks, then the gadget seen on workspaces 2 and 3.
expect_on_every_workspace() {
  local wm=$1 when=$2 state desktop
  state=$(e2e_net_wm_state)
  e2e_check_contains "$wm, $when: _NET_WM_STATE_SKIP_TASKBAR" _NET_WM_STATE_SKIP_TASKBAR "$state"
  e2e_check_contains "$wm, $when: _NET_WM_STATE_SKIP_PAGER" _NET_WM_STATE_SKIP_PAGER "$state"
  e2e_check_eq "$wm, $when: _NET_WM_DESKTOP is every workspace" 4294967295 \
    "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_WM_DESKTOP)"
  for desktop in 1 2; do
    xdotool set_desktop "$desktop"
    e2e_wait_until 3 on_workspace "$desktop"
    sleep 0.2
    e2e_check "$wm, $when: shown on workspace $((desktop + 1))" tray_gadget_shown
  done
  xdotool set_desktop 0
  sleep 0.2
}

# start_wm NAME: NAME in place of the running window manager, with four workspaces.
start_wm() {
  case "$1" in
    openbox) e2e_start_window_manager openbox openbox --sm-disable ;;
    xfwm4) xfce_start_xfwm4 ;;
    kwin_x11)
      # No compositing (Xvfb has no OpenGL); the number of desktops from its
      # configuration, as Plasma keeps it.
      printf '[Desktops]\nNumber=4\nRows=1\n[Compositing]\nEnabled=false\n' >"$XDG_CONFIG_HOME/kwinrc"
      KWIN_COMPOSE=N e2e_start_window_manager kwin_x11 kwin_x11 --replace
      e2e_wait_until 10 workspaces_are 4 || e2e_die "kwin_x11 did not set up four desktops"
      ;;
    fluxbox)
      # Without the notification area of its tool bar, which would take tint2's
      # tray selection (and leave none behind when fluxbox ends).
      mkdir -p "$HOME/.fluxbox"
      printf 'session.screen0.toolbar.tools: workspacename, iconbar, clock\nsession.screen0.workspaces: 4\n' \
        >"$HOME/.fluxbox/init"
      e2e_start_window_manager fluxbox fluxbox -no-slit -rc "$HOME/.fluxbox/init"
      ;;
    icewm)
      # Without its task bar, whose notification area would take tint2's place.
      mkdir -p "$HOME/.icewm"
      printf 'ShowTaskBar=0\n' >"$HOME/.icewm/preferences"
      e2e_start_window_manager icewm icewm --replace
      ;;
  esac
  e2e_wait_until 10 workspaces_are 4 || e2e_die "$1 does not have four workspaces"
}
workspaces_are() { [[ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.* = //')" == "$1" ]]; }

window_managers=(openbox xfwm4)
for wm in kwin_x11 fluxbox icewm; do
  if command -v "$wm" >/dev/null; then
    window_managers+=("$wm")
  else
    echo "not installed, left out: $wm (scripts/install-deps installs it)"
  fi
done

e2e_start_tray
for wm in "${window_managers[@]}"; do
  [[ "$wm" != openbox ]] && start_wm "$wm"
  printf '[Config]\nLeft=300\nTop=200\n' >"$E2E_SETTINGS_FILE"
  e2e_start_gadget || e2e_die "$wm: the gadget did not show its window"
  e2e_check_eq "$wm: at the saved place, 64 x 64 with no frame" "300 200 64 64" "$(e2e_geometry)"
  e2e_check_eq "$wm: the window manager's frame, if any, is no larger" "300 200 64 64" \
    "$(e2e_geometry "$(host_outermost "$E2E_GADGET_WINDOW")")"

  e2e_check_eq "$wm: WM_NAME" '"Trashlet"' "$(e2e_window_property "$E2E_GADGET_WINDOW" WM_NAME)"
  e2e_check_eq "$wm: _NET_WM_NAME" '"Trashlet"' "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_WM_NAME)"
  e2e_check_eq "$wm: WM_CLASS" '"trashlet", "Trashlet"' "$(e2e_window_property "$E2E_GADGET_WINDOW" WM_CLASS)"
  listed=$(wmctrl -l)
  e2e_check_eq "$wm: wmctrl lists the gadget as Trashlet" Trashlet \
    "$(awk -v id="$(printf '0x%08x' "$E2E_GADGET_WINDOW")" '$1 == id { $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' <<<"$listed")"
  e2e_check "$wm: no window listed as Form1" bash -c '! grep -q Form1 <<<"$1"' _ "$listed"
  expect_on_every_workspace "$wm" "at start-up"
  e2e_drag 332 232 432 282
  e2e_wait_until 3 e2e_at 400 250
  tray_wait_settings 3 Left=400 Top=250
  e2e_check_eq "$wm: a drag moves the gadget and saves where it is" "400 250 64 64 400 250" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"

  tray_gadget_menu Position "Always on Top" || e2e_fail "$wm: the Position menu did not open"
  tray_wait_settings 3 TopMost=1
  tray_refresh_window || e2e_fail "$wm: no managed gadget window after Always on Top"
  e2e_wait_until 3 tray_gadget_shown
  e2e_check_eq "$wm, Always on Top: still named Trashlet" '"Trashlet"' \
    "$(e2e_window_property "$E2E_GADGET_WINDOW" _NET_WM_NAME)"
  e2e_check_eq "$wm, Always on Top: the window stays and the save holds its place" "400 250 64 64 400 250" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"
  expect_on_every_workspace "$wm" "Always on Top"

  e2e_wait_until 5 tray__has_icon || e2e_fail "$wm: no tray icon"
  read -r ix iy < <(tray_icon_centre)
  e2e_click "$ix" "$iy"
  e2e_wait_until 3 tray_gadget_hidden || e2e_fail "$wm: the tray icon did not hide the gadget"
  e2e_click "$ix" "$iy"
  e2e_wait_until 3 tray_gadget_shown || e2e_fail "$wm: the tray icon did not show the gadget"
  expect_on_every_workspace "$wm" "hidden and shown from the tray"
  # A click saves: where the window is after it was shown again.
  printf '[Config]\nLeft=1\nTop=1\n' >"$E2E_SETTINGS_FILE"
  e2e_click 432 282
  tray_wait_settings 3 Left=400 Top=250
  e2e_check_eq "$wm, shown again from the tray: in its place, and a click saves it" "400 250 64 64 400 250" \
    "$(e2e_geometry) $(tray_setting Left) $(tray_setting Top)"

  e2e_stop_gadget
done

e2e_finish
