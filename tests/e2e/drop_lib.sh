# shellcheck shell=bash
# Helpers for the drop tests on top of lib.sh: the gadget's tile as a picture, and
# a drag from the file manager that is tried again when the drop did not arrive.

# drop_tile FILE: a picture of the gadget's 64 x 64 tile as it is on the screen now.
drop_tile() {
  local x y
  read -r x y _ _ < <(e2e_geometry "$E2E_GADGET_WINDOW")
  import -window root -crop "64x64+$x+$y" +repage "$1"
}

# drop_same_picture A B: the two pictures are equal pixel for pixel.
drop_same_picture() {
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ "$differing" == 0 ]]
}

# drop_count_pixels FILE: dark pixels where the tile draws the count (none while
# the trash is empty and the count is hidden).
drop_count_pixels() {
  convert "$1" -crop 21x15+3+4 +repage txt:- |
    awk -F'[(),]' 'NR > 1 && $3 < 70 && $4 < 70 && $5 < 70 { n++ } END { print n + 0 }'
}

# The windows of the gadget besides its tile: its questions.
drop_questions() { e2e_windows "$E2E_GADGET_PID" | grep -vxF "$E2E_GADGET_WINDOW"; }
drop_has_question() { [[ -n "$(drop_questions)" ]]; }
drop_no_question() { [[ -z "$(drop_questions)" ]]; }

# drop_drag_until_asked X1 Y1 X2 Y2 [PREPARE...]: drags from X1,Y1 onto X2,Y2 until
# the gadget asks (up to three times: a drag now and then does not start under
# Xvfb); runs PREPARE before every try (to select the icons again). Fails when
# no question came.
drop_drag_until_asked() {
  local x1=$1 y1=$2 x2=$3 y2=$4 try
  shift 4
  for try in 1 2 3; do
    (($# == 0)) || "$@"
    e2e_drag "$x1" "$y1" "$x2" "$y2"
    e2e_wait_until 4 drop_has_question && return 0
    e2e_log "drag $try from $x1,$y1 brought no question; trying again"
  done
  return 1
}

# drop_answer KEY: gives the question the focus and answers it with KEY.
drop_answer() {
  local question
  question=$(drop_questions | head -n 1)
  xdotool windowactivate --sync "$question" 2>/dev/null || true
  sleep 0.2
  e2e_key "$1"
}

drop_different_picture() { ! drop_same_picture "$@"; }

# drop_start_traced_file_manager DIR: e2e_start_file_manager, with pcmanfm's
# X connection going through xtrace, whose log (DROP_TRACE) shows each drag
# and drop message the file manager receives.
drop_start_traced_file_manager() {
  e2e_require xtrace
  local fake=$((500 + $$ % 400))
  while [[ -e /tmp/.X11-unix/X$fake ]]; do fake=$((fake + 1)); done
  DROP_TRACE=$E2E_ROOT/logs/pcmanfm-x11.trace
  e2e__start xtrace xtrace --nocopyauthentication --keeprunning -D ":$fake" -d "$DISPLAY" -o "$DROP_TRACE"
  e2e_wait_until 5 test -S "/tmp/.X11-unix/X$fake" || e2e_die "xtrace did not start"
  DISPLAY=:$fake e2e_start_file_manager "$@"
}

# The drops the file manager has seen finished by their target (XdndFinished).
drop_finished_count() { grep -c 'ClientMessage.*"XdndFinished"' "$DROP_TRACE" 2>/dev/null || true; }

# drop_is_active WINDOW: WINDOW is the window manager's active window.
drop_is_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$(printf '%d' "$1")" ]]; }

# drop_transient_for WINDOW: the window WINDOW stands for (WM_TRANSIENT_FOR), as a number.
drop_transient_for() {
  local owner
  owner=$(xprop -id "$1" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
  echo $((owner))
}
