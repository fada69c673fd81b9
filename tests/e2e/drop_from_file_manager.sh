#!/usr/bin/env bash
# A file dragged from a real file manager (pcmanfm) onto the gadget is moved into the
# trash after the user agrees, and stays where it was when the user declines; what
# lands in the trash is listed by trash-cli with its original path.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_require trash-list
e2e_setup
files=$E2E_ROOT/files
mkdir -p "$files"
echo first >"$files/a.txt"
# A blank and a percent sign: the trash keeps the original path percent-encoded.
victim="b c%41.txt"
echo second >"$files/$victim"

printf '[Config]\nLeft=100\nTop=120\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
e2e_start_file_manager "$files"
read -r icon_x icon_y < <(e2e_fm_icon 1)

gadget_window_count() { e2e_windows "$E2E_GADGET_PID" | grep -c .; }
has_question() { (($(gadget_window_count) > 1)); }
no_question() { (($(gadget_window_count) == 1)); }

# answer key | the file is still in its folder afterwards | trash-list lines
for case in "Escape|yes|0" "Return|no|1"; do
  IFS='|' read -r key stays listed <<<"$case"
  e2e_drag "$icon_x" "$icon_y" 132 152
  if ! e2e_wait_until 5 has_question; then
    e2e_fail "a drop asks before it trashes (answer $key)" "no question window appeared"
    continue
  fi
  e2e_pass "a drop asks before it trashes (answer $key)"
  e2e_key "$key"
  e2e_check "the question closes after $key" e2e_wait_until 5 no_question
  sleep 0.3
  e2e_check_eq "after $key the file is still in its folder: $stays" "$stays" \
    "$([[ -e "$files/$victim" ]] && echo yes || echo no)"
  e2e_check_eq "after $key trash-list lists $listed item(s)" "$listed" "$(trash-list 2>/dev/null | grep -c .)"
done

e2e_check_contains "trash-list gives the original path" "$files/$victim" \
  "$(trash-list 2>/dev/null | cut -d' ' -f3-)"
e2e_check "the other file was left alone" test -e "$files/a.txt"
e2e_check "the gadget still runs" e2e__alive "$E2E_GADGET_PID"

e2e_finish
