# shellcheck shell=bash
# Xfce pieces for the end-to-end scripts, on top of lib.sh.
#   xfce_start_xfwm4     xfwm4 in place of the harness's window manager
#   xfce_start_panel     xfce4-panel as StatusNotifierItem host (see below)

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

# ---------------------------------------------------------------- the panel
# xfce4-panel as the notification-area host: only its systray plugin, which is a
# StatusNotifierWatcher on the session bus, so Qt registers a StatusNotifierItem
# there rather than an XEmbed icon. Needs e2e_setup with its private bus.
#   xfce_start_panel        the panel along the bottom edge (its settings in HOME)
#   xfce_item_service       the bus name of the gadget's StatusNotifierItem
#   xfce_menu_layout        the item's menu as DBusMenu's GetLayout reports it
#   xfce_menu_item LABEL    the properties of one entry of that menu
#   xfce_item_centre        "X Y" of the gadget's icon in the panel
#   xfce_panel_menus        the menus the panel has open, one window id a line

XFCE_PANEL_PID=""

xfce_start_panel() {
  e2e_require xfce4-panel gdbus
  E2E_HOME_IGNORE+=("${xfce__home_files[@]}" .config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml
    .config/xfce4/panel .cache/xfce4 .cache/xfce4/panel .local/share/xfce4)
  local channel=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$channel"
  # One panel along the bottom edge holding the systray plugin alone; without a
  # configuration the panel asks first which layout to use.
  cat >"$channel/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
  e2e__start xfce4-panel xfce4-panel --disable-wm-check
  XFCE_PANEL_PID=$E2E_LAST_PID
  E2E_PEER_PIDS+=("$XFCE_PANEL_PID")
  e2e_wait_until 10 xfce__watcher_runs || e2e_die "xfce4-panel registered no StatusNotifierWatcher"
  e2e_wait_until 10 e2e__has_window_of "$XFCE_PANEL_PID" || e2e_die "xfce4-panel showed no panel"
  sleep 0.5
}

xfce__watcher_runs() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}

# The bus name (":1.N") under which the gadget's item is registered with the
# watcher (empty when none is).
xfce_item_service() {
  local items item owner_pid
  items=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    2>/dev/null | grep -o "'[^']*'" | tr -d "'")
  for item in $items; do
    item=${item%%/*}
    owner_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$item" 2>/dev/null | grep -o '[0-9]\+' | tail -n 1)
    [[ "$owner_pid" == "$E2E_GADGET_PID" ]] && { echo "$item"; return 0; }
  done
  return 0
}
xfce__has_item() { [[ -n "$(xfce_item_service)" ]]; }
xfce__no_item() { [[ -z "$(xfce_item_service)" ]]; }

# The item's menu, as the host reads it: DBusMenu's layout of the whole tree.
xfce_menu_layout() {
  local service
  service=$(xfce_item_service)
  [[ -n "$service" ]] || return 1
  gdbus call --session --dest "$service" --object-path /MenuBar \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []'
}

# xfce_menu_item LABEL: the properties of the menu item with that label, as one
# line of GetLayout's answer (the item's own dictionary, without its children).
xfce_menu_item() {
  xfce_menu_layout | grep -o "([0-9]*, {[^}]*'label': <'$1'>[^}]*}" | head -n 1
}

# The gadget's icon in the panel: the panel draws it itself as the first (and
# only) button of the systray plugin, a square at the panel's left end.
# Prints "X Y" of its middle.
xfce_item_centre() {
  local panel x y w h
  panel=$(e2e_windows "$XFCE_PANEL_PID" | head -n 1)
  [[ -n "$panel" ]] || return 1
  read -r x y w h < <(e2e_geometry "$panel") || return 1
  echo "$((x + h / 2)) $((y + h / 2))"
}

# The menus the panel has open: mapped override-redirect windows of the panel or
# of its plugin processes (the systray plugin runs in a wrapper process of its
# own), leaving out GTK's small helper windows.
xfce_panel_menus() {
  local window info pids width
  pids=" $XFCE_PANEL_PID $(pgrep -P "$XFCE_PANEL_PID" | tr '\n' ' ') "
  for window in $(xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'); do
    [[ "$pids" == *" $(e2e_window_pid "$window") "* ]] || continue
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info" || continue
    width=$(awk -F: '/^ *Width/ { print $2 + 0 }' <<<"$info")
    ((width >= 40)) && echo "$window"
  done
  return 0
}
xfce__menu_open() { [[ -n "$(xfce_panel_menus)" ]]; }
xfce__no_menu() { [[ -z "$(xfce_panel_menus)" ]]; }
