#!/usr/bin/env bash
# A drop from another program under Wine, through OLE drag and drop as from
# Explorer (desktop_tool is the drag source, in a process of its own): the
# source's DoDragDrop returns, with a copy as the effect, while the question
# has not been answered yet; the shell's question is owned by the gadget
# (no taskbar button of its own) and is the foreground window; after Yes
# both files are in the bin and the gadget counts them.
#   e2e_drop.sh TRASHLET.EXE DLL_FOLDER BIN_TOOL.EXE DESKTOP_TOOL.EXE FRAME_GRABBER
source "$(dirname "$0")/e2e_lib.sh"
wine_e2e_setup TrashletDrop "$1" "$2" "$3" "$4"
left=100 top=120
printf '[Config]\r\nLeft=%d\r\nTop=%d\r\nTrayIcon=0\r\n' "$left" "$top" >trashlet.ini
echo a >drop-a.txt
echo b >"drop b.txt"
wine_e2e_start_gadget "$left" "$top"
sleep 0.5

# The gadget's dialog boxes: "HANDLE CLASS OWNER EXSTYLE FOREGROUND TITLE".
questions() { gadget_windows | awk -F'\t' '$2 == "#32770"'; }
has_question() { [[ -n $(questions) ]]; }

desktop_tool drag $((left + 32)) $((top + 32)) "$WINE_E2E_DIR_WIN\\drop-a.txt" "$WINE_E2E_DIR_WIN\\drop b.txt" \
  >drag.txt 2>&1 &
source_pid=$!
wine_e2e_pids+=("$source_pid")
source_returned() { ! kill -0 "$source_pid" 2>/dev/null; }
if ! wait_until 15 source_returned; then
  has_question && fail "the drag source still waits in DoDragDrop while the question is open"
  fail "the drag source did not return"
fi
wait "$source_pid" || fail "the drag failed: $(cat drag.txt)"
grep -q 'result drop effect 1 ' drag.txt || fail "the source did not learn of a copy: $(cat drag.txt)"
pass "the source's DoDragDrop returned before the question was answered ($(cat drag.txt))"

wait_until 10 has_question || fail "no question after the drop"
IFS=$'\t' read -r _ _ owner exstyle foreground title < <(questions | head -n 1)
[[ $owner == Form1 ]] || fail "the question \"$title\" is owned by \"$owner\", not by the gadget"
(((0x$exstyle & 0x40000) == 0)) || fail "the question has WS_EX_APPWINDOW: a taskbar button of its own"
pass "the question \"$title\" is owned by the gadget"
[[ $foreground == 1 ]] || fail "the question is not the foreground window: $(gadget_windows)"
pass "the question is the foreground window"

desktop_tool answer trashlet.exe 6 5000 >/dev/null || fail "the question went away unanswered"
gone() { [[ ! -e drop-a.txt && ! -e "drop b.txt" ]]; }
wait_until 10 gone || fail "the dropped files are still there"
[[ $(bin_tool count) == 2 ]] || fail "the bin holds $(bin_tool count) items, not 2"
pass "both files went to the bin in one operation"
