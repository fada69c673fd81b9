# shellcheck shell=bash
# Xfce pieces for the end-to-end scripts, on top of lib.sh.
#   xfce_start_xfwm4     xfwm4 in place of the harness's window manager

# Files xfwm4 and the settings daemon it starts on the session bus keep under HOME.
xfce__home_files=(
  .config/xfce4 .config/xfce4/xfconf .config/xfce4/xfconf/xfce-perchannel-xml
  .config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml .config/xfce4/xfwm4
  .cache/sessions
)

# xfce_start_xfwm4: ends the running window manager and starts xfwm4 (no
# compositor, no session manager); returns once it manages the screen.
xfce_start_xfwm4() {
  e2e_require xfwm4
  E2E_HOME_IGNORE+=("${xfce__home_files[@]}")
  e2e_start_window_manager xfwm4 xfwm4 --compositor=off --sm-client-disable
  # It names itself on its check window once it has set up the screen.
  e2e_wait_until 10 xfce__xfwm4_ready || e2e_die "xfwm4 did not take over the screen"
}
xfce__xfwm4_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') || return 1
  [[ "$(e2e_window_property "$check" _NET_WM_NAME)" == '"Xfwm4"' ]]
}
