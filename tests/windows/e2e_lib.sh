# shellcheck shell=bash
# The common part of the end-to-end scripts under Wine. A script calls
#   wine_e2e_setup NAME TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE
# which lays out C:\NAME as the zip unpacks (with both tools beside the
# program), empties the bin, starts a private Xvfb when DISPLAY is unset, and
# ends every process started here by its id when the script exits.
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
wine_e2e_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

wine_e2e_pids=()
# The program's folder goes too: another script counts the settings files
# under C:\.
wine_e2e_cleanup() {
  local pid
  for pid in "${wine_e2e_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${wine_e2e_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  cd / && [[ -z ${WINE_E2E_DIR:-} ]] || rm -rf "$WINE_E2E_DIR"
}
trap wine_e2e_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

wine_e2e_setup() {
  local name=$1 exe=$2 dlls=$3 bin_tool=$4 desktop_tool=$5
  [[ -d $WINEPREFIX/drive_c ]] || "$wine_e2e_repo/scripts/windows/make-wine-prefix" "$WINEPREFIX"
  if [[ -z ${DISPLAY:-} ]]; then
    local xvfb number
    exec 8< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb <&8
    wine_e2e_pids+=("$xvfb")
    read -r number <&8
    export DISPLAY=:$number
  fi
  # NAME may name a folder inside another ("Program Files/Trashlet").
  WINE_E2E_DIR_WIN="C:\\${name//\//\\}"
  WINE_E2E_DIR=$WINEPREFIX/drive_c/$name
  rm -rf "$WINE_E2E_DIR" "$XDG_DATA_HOME/Trash"
  mkdir -p "$WINE_E2E_DIR"
  cp -r "$dlls/." "$WINE_E2E_DIR/"
  cp "$exe" "$WINE_E2E_DIR/trashlet.exe"
  cp "$bin_tool" "$WINE_E2E_DIR/bin_tool.exe"
  cp "$desktop_tool" "$WINE_E2E_DIR/desktop_tool.exe"
  cd "$WINE_E2E_DIR"
}

# The tools beside the program.
bin_tool() { wine "$WINE_E2E_DIR_WIN\\bin_tool.exe" "$@" | tr -d '\r'; }
desktop_tool() { wine "$WINE_E2E_DIR_WIN\\desktop_tool.exe" "$@" | tr -d '\r'; }

# The visible windows of trashlet.exe (see desktop_tool.cpp for the columns).
gadget_windows() { desktop_tool windows trashlet.exe; }

# wine_e2e_start_gadget LEFT TOP [SIDE]: starts trashlet.exe and waits until
# its window is at LEFT,TOP on the screen, SIDE x SIDE pixels (64 unless
# given); sets GADGET_PID and GADGET_WINDOW (the X window).
wine_e2e_start_gadget() {
  local left=$1 top=$2 side=${3:-64} geometry=
  wine "$WINE_E2E_DIR_WIN\\trashlet.exe" >/dev/null 2>&1 &
  GADGET_PID=$!
  wine_e2e_pids+=("$GADGET_PID")
  GADGET_WINDOW=
  for _ in $(seq 100); do
    GADGET_WINDOW=$(xdotool search --name '^Form1' 2>/dev/null | head -1) && [[ -n $GADGET_WINDOW ]] && break
    sleep 0.2
  done
  [[ -n $GADGET_WINDOW ]] || fail "no gadget window"
  for _ in $(seq 50); do
    geometry=$(xwininfo -id "$GADGET_WINDOW" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
      /Width/{w=$2} /Height/{h=$2} END{print x","y" "w"x"h}')
    [[ $geometry == "$left,$top ${side}x$side" ]] && return 0
    sleep 0.2
  done
  fail "the gadget is at $geometry, not $left,$top ${side}x$side"
}

# wait_until SECONDS COMMAND...: true once COMMAND succeeds within SECONDS.
wait_until() {
  local limit=$1 started=$SECONDS
  shift
  until "$@"; do
    ((SECONDS - started < limit)) || return 1
    sleep 0.1
  done
}
