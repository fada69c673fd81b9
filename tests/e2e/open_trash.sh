#!/usr/bin/env bash
# A double-click on the gadget opens the trash through the desktop's URL opener:
# a stand-in xdg-open first on PATH receives exactly "trash:///", started by the
# gadget itself (no shell in between). The opener stays open, as a file manager
# does, and the gadget goes on answering; it does not hand its single-instance
# lock to the opener either.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

e2e_setup

stub_dir=$E2E_ROOT/bin
mkdir -p "$stub_dir"
cat >"$stub_dir/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$E2E_ROOT/opener.args"
echo "\$PPID" >"$E2E_ROOT/opener.parent"
echo "\$\$" >"$E2E_ROOT/opener.pid"
# A file manager keeps running after it has shown the folder.
exec sleep 60
EOF
chmod +x "$stub_dir/xdg-open"
export PATH="$stub_dir:$PATH"

printf '[Config]\nLeft=200\nTop=150\n' >"$E2E_SETTINGS_FILE"
e2e_start_gadget || e2e_die "the gadget did not show its window"
read -r x y _ _ < <(e2e_geometry)
e2e_double_click "$((x + 32))" "$((y + 32))"

e2e_check "the URL opener was started" e2e_wait_until 5 test -s "$E2E_ROOT/opener.pid"
opener=$(cat "$E2E_ROOT/opener.pid" 2>/dev/null)
[[ -n "$opener" ]] && E2E_PIDS+=("$opener")  # ended by the teardown
e2e_check_eq "the opener got trash:/// as its only argument" "trash:///" "$(cat "$E2E_ROOT/opener.args" 2>/dev/null)"
e2e_check_eq "the gadget started it itself, not through a shell" "$E2E_GADGET_PID" \
  "$(cat "$E2E_ROOT/opener.parent" 2>/dev/null)"

# The opener is still running; the gadget must not wait for it.
e2e_drag "$((x + 32))" "$((y + 32))" "$((x + 132))" "$((y + 82))"
e2e_check_eq "the gadget follows a drag while the opener runs" "$((x + 100)) $((y + 50)) 64 64" "$(e2e_geometry)"
e2e_check "the opener is still running" e2e__alive "$opener"

# A new start after the gadget ended shows a gadget although the opener lives on.
e2e_stop_gadget
# (Started here, not inside e2e_check, whose subshell would keep the new pid.)
if e2e_start_gadget; then
  e2e_pass "a new gadget starts while the opener lives on"
else
  e2e_fail "a new gadget starts while the opener lives on"
fi
e2e_stop_gadget

e2e_finish
