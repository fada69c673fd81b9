# shellcheck shell=bash
# What both GNOME Shell tests need before the shell starts: GNOME Shell and
# Debian's AppIndicator extension (else the test is skipped), the session's own
# files that the shell writes into the home, a private bus standing in for the
# system bus (GNOME Shell wants one for logind and accounts; none of those
# services is on it), and four fixed workspaces.
#   gnome_setup DEADLINE ENABLED_EXTENSIONS   (a gsettings list: "[]" or "['id']")
gnome_appindicator=ubuntu-appindicators@ubuntu.com

gnome_setup() {
  local deadline=$1 extensions=$2
  e2e_require gnome-shell gsettings gdbus
  [[ -d /usr/share/gnome-shell/extensions/$gnome_appindicator ]] ||
    e2e_skip "no AppIndicator extension (apt-get install gnome-shell-extension-appindicator)"
  E2E_DEADLINE=$deadline
  e2e_setup --no-window-manager
  E2E_HOME_IGNORE+=(.config/dconf .config/dconf/user .local/share/gnome-shell .cache/gnome-shell
    .local/share/gnome-shell/application_state .local/share/gnome-shell/notifications .config/gnome-shell
    .local/share/applications .local/share/icc .config/pulse .local/share/keyrings .local/share/recently-used.xbel)
  dbus-daemon --session --fork --address="unix:path=$E2E_ROOT/system-bus" --print-pid=4 \
    4>"$E2E_ROOT/system-bus.pid" </dev/null >"$E2E_ROOT/logs/system-bus.log" 2>&1 || e2e_die "no stand-in system bus"
  E2E_PIDS+=("$(head -n 1 "$E2E_ROOT/system-bus.pid")")
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$E2E_ROOT/system-bus
  gsettings set org.gnome.shell enabled-extensions "$extensions"
  gsettings set org.gnome.mutter dynamic-workspaces false
  gsettings set org.gnome.desktop.wm.preferences num-workspaces 4
}
