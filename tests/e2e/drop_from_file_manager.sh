#!/usr/bin/env bash
# Files dragged from a real file manager (pcmanfm) onto the gadget: one question per
# drop; declined, everything stays and the tile does not change; agreed, the items
# land in the trash, trash-cli lists them with their original paths, and the count
# on the tile rises at once although automatic updates are off. Several files and a
# folder in one drag make one question. The drop is finished for the file manager
# before the question shows, and the question comes to the front with the focus.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/drop_lib.sh"

e2e_require trash-list compare
e2e_setup
files=$E2E_ROOT/files
mkdir -p "$files"
echo first >"$files/a.txt"
# A blank and a percent sign: the trash keeps the original path percent-encoded.
victim="b c%41.txt"
echo second >"$files/$victim"

printf '[Config]\nLeft=100\nTop=120\nAutoUpdate=0\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
drop_start_traced_file_manager "$files"
read -r gadget_x gadget_y _ _ < <(e2e_geometry "$E2E_GADGET_WINDOW")
target_x=$((gadget_x + 32)) target_y=$((gadget_y + 32))
info=$XDG_DATA_HOME/Trash/info
shots=$E2E_ROOT/shots
mkdir -p "$shots"

trashed_count() { find "$info" -name '*.trashinfo' 2>/dev/null | grep -c .; }

# A right press recounts; Escape closes the menu its release opens.
recount() {
  e2e_click "$target_x" "$target_y" 3
  xdotool key Escape
  sleep 0.3
}

# ---- one file: declined, then agreed
read -r icon_x icon_y < <(e2e_fm_icon 1)
drop_tile "$shots/empty.png"
# answer key | the file is still in its folder afterwards | items in the trash
for case in "Escape|yes|0" "Return|no|1"; do
  IFS='|' read -r key stays listed <<<"$case"
  finished_before=$(drop_finished_count)
  if ! drop_drag_until_asked "$icon_x" "$icon_y" "$target_x" "$target_y"; then
    e2e_fail "a drop asks before it trashes (answer $key)" "no question window appeared"
    continue
  fi
  e2e_pass "a drop asks before it trashes (answer $key)"
  question=$(drop_questions | head -n 1)
  e2e_check "the file manager's drop had finished when the question showed" \
    test "$(drop_finished_count)" -gt "$finished_before"
  e2e_check_eq "the question is the gadget's own, its caption alone" '"Move to Trash"' "$(e2e_window_property "$question" _NET_WM_NAME)"
  e2e_check_eq "the question stands for the gadget" "$((E2E_GADGET_WINDOW))" "$(drop_transient_for "$question")"
  e2e_check "the question has the focus" e2e_wait_until 2 drop_is_active "$question"
  drop_answer "$key"
  e2e_check "the question closes after $key" e2e_wait_until 5 drop_no_question
  sleep 0.3
  e2e_check_eq "after $key the file is still in its folder: $stays" "$stays" \
    "$([[ -e "$files/$victim" ]] && echo yes || echo no)"
  e2e_check_eq "after $key the trash holds $listed item(s)" "$listed" "$(trashed_count)"
  e2e_check_eq "after $key trash-list lists $listed item(s)" "$listed" "$(trash-list 2>/dev/null | grep -c .)"
  drop_tile "$shots/after-$key.png"
done

e2e_check "declining leaves the tile as it was" drop_same_picture "$shots/empty.png" "$shots/after-Escape.png"
e2e_check_eq "the empty tile shows no count" 0 "$(drop_count_pixels "$shots/empty.png")"
e2e_check "after the agreed drop the tile shows a count" test "$(drop_count_pixels "$shots/after-Return.png")" -gt 0
# The count shown right after the drop is the true one: a recount changes nothing.
recount
drop_tile "$shots/recounted-1.png"
e2e_check "the count rose at once to the trash's total" \
  drop_same_picture "$shots/after-Return.png" "$shots/recounted-1.png"
e2e_check_contains "trash-list gives the original path" "$files/$victim" \
  "$(trash-list 2>/dev/null | cut -d' ' -f3-)"
e2e_check "the other file was left alone" test -e "$files/a.txt"

# ---- two files and a folder in one drag: one question
echo third >"$files/c.txt"
mkdir "$files/d folder"
echo inside >"$files/d folder/inside.txt"
sleep 1  # the file manager shows the new items
# The folder comes first in the view, then a.txt and c.txt.
read -r icon_x icon_y < <(e2e_fm_icon 0)
read -r view_x view_y _ _ < <(e2e_geometry "$E2E_FM_WINDOW")
select_all() {
  e2e_click "$((view_x + 420))" "$((view_y + 300))"  # empty space of the view
  e2e_key ctrl+a
}
questions=0
if drop_drag_until_asked "$icon_x" "$icon_y" "$target_x" "$target_y" select_all; then
  questions=1
  drop_answer Return
  e2e_wait_until 5 drop_no_question
  # Any further question would come now.
  e2e_wait_until 2 drop_has_question && questions=$((questions + 1))
fi
e2e_check_eq "several files and a folder make one question" 1 "$questions"
sleep 0.3
for item in a.txt c.txt "d folder"; do
  e2e_check "$item left its folder" test ! -e "$files/$item"
  e2e_check_contains "trash-list lists $item" "$files/$item" "$(trash-list 2>/dev/null | cut -d' ' -f3-)"
done
e2e_check_eq "the trash holds all four items" 4 "$(trashed_count)"
e2e_check "the folder came whole" test -f "$XDG_DATA_HOME/Trash/files/d folder/inside.txt"
drop_tile "$shots/after-several.png"
e2e_check "the count changed with the second drop" \
  drop_different_picture "$shots/after-Return.png" "$shots/after-several.png"
recount
drop_tile "$shots/recounted-4.png"
e2e_check "the count rose at once to the new total" drop_same_picture "$shots/after-several.png" "$shots/recounted-4.png"
e2e_check "the gadget still runs" e2e__alive "$E2E_GADGET_PID"

e2e_finish
