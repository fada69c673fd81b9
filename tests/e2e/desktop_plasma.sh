#!/usr/bin/env bash
# Plasma 5.27 on X11: kwin_x11, kded5 with its StatusNotifierWatcher and
# plasmashell's panel, which draws the items and their menus itself. The
# watcher and the panel start after the gadget, as autostart at login often has
# it (Qt takes no watcher for no StatusNotifierItem host and would keep an
# XEmbed icon no panel shows): every row of host_lib.sh, the icon found in the
# panel by its green.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tray_lib.sh"
source "$(dirname "$0")/xfce_lib.sh"
source "$(dirname "$0")/host_lib.sh"

kamd=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
e2e_require kwin_x11 kded5 plasmashell gdbus dbus-update-activation-environment
[[ -x "$kamd" ]] || e2e_skip "no kactivitymanagerd"
[[ -d /usr/share/plasma/shells/org.kde.plasma.desktop ]] || e2e_skip "no Plasma desktop shell (apt-get install plasma-desktop)"
E2E_DEADLINE=100
e2e_setup --no-window-manager
E2E_HOME_IGNORE+=(.config/kwinrc .config/kded5rc .config/plasma-org.kde.plasma.desktop-appletsrc .config/plasmashellrc
  .local/share/kactivitymanagerd .local/share/kactivitymanagerd/resources .config/kactivitymanagerdrc
  .config/kactivitymanagerd-statsrc .local/share/plasmashell .cache/plasmashell .cache/plasma_theme_default_v5.104.0.kcache
  .cache/icon-cache.kcache .cache/ksycoca5_en_ .config/kdeglobals .config/ktimezonedrc .local/share/kscreen
  .config/kglobalshortcutsrc .config/khotkeysrc .config/plasmanotifyrc .config/baloofilerc .config/plasma-localerc
  .local/share/klipper .config/klipperrc .local/share/plasma .local/share/plasma_icons .cache/kioexec)
printf '[Desktops]\nNumber=4\nRows=1\n[Compositing]\nEnabled=false\n' >"$XDG_CONFIG_HOME/kwinrc"
KWIN_COMPOSE=N e2e_start_window_manager kwin_x11 kwin_x11 --replace
e2e_wait_until 10 bash -c 'xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q "= 4"' || e2e_die "kwin_x11 has no four desktops"

PLASMA_PID=""
# The gadget's icon in the panel's tray: the bounding box of its green at the
# right end of the panel along the bottom edge.
plasma_icon() {
  local x y w h
  xfce__has_item || return 1
  read -r x y w h _ < <(host_viewable_windows "$PLASMA_PID" | awk '$5 == "no" && $3 > 100 && $4 < 100') || return 1
  import -window root -crop "${w}x${h}+$x+$y" +repage txt:- 2>/dev/null | awk -F'[ ,:()]+' -v ox="$x" -v oy="$y" '
    NR > 1 && $4 > 120 && $4 > $3 + 50 && $4 > $5 + 30 { px[n] = $1; py[n++] = $2; if ($1 > right) right = $1 }
    END {
      # The tray is at the right end: the rightmost patch of green, at most an icon wide.
      x0 = right; x1 = 0; y0 = 9999; y1 = 0; k = 0
      for (i = 0; i < n; i++) if (px[i] > right - 32) {
        k++; if (px[i] < x0) x0 = px[i]; if (px[i] > x1) x1 = px[i]; if (py[i] < y0) y0 = py[i]; if (py[i] > y1) y1 = py[i] }
      if (k < 20) exit 1
      printf "%d %d %d %d\n", ox + x0, oy + y0, x1 - x0 + 1, y1 - y0 + 1 }'
}
plasma_menu_open() { host_viewable_windows "$PLASMA_PID" | awk '$5 == "yes" && $3 >= 40 { found = 1 } END { exit !found }'; }
HOST_ICON_AT=plasma_icon
HOST_MENU_OPEN=plasma_menu_open

host_start_gadget KWin
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP KDE_FULL_SESSION KDE_SESSION_VERSION
e2e__start kded5 kded5
E2E_PEER_PIDS+=("$E2E_LAST_PID")
e2e_wait_until 15 xfce__watcher_runs || e2e_die "kded5 registered no StatusNotifierWatcher"
e2e__start kactivitymanagerd "$kamd"
E2E_PEER_PIDS+=("$E2E_LAST_PID")
QT_QUICK_BACKEND=software e2e__start plasmashell plasmashell --no-respawn
PLASMA_PID=$E2E_LAST_PID
E2E_PEER_PIDS+=("$PLASMA_PID")
e2e_check "Plasma after the gadget: the item registers with kded5's watcher" e2e_wait_until 15 xfce__has_item
host_wait_tray_icon "Plasma (X11)" "in the panel started after the gadget"
host_rows "Plasma (X11)"
e2e_finish
