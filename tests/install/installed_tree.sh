#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a packager would, and checks
# the tree: every file a desktop and a distribution expect, the desktop entry,
# the metainfo and the man page each passing its own validator.
#   installed_tree.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: installed_tree.sh BUILD_DIR}

failures=0
fail() { printf 'FAIL - %s\n' "$1"; shift; printf '         %s\n' "$@"; failures=$((failures + 1)); }
pass() { printf 'ok   - %s\n' "$1"; }
# check DESCRIPTION COMMAND...: passes when the command succeeds and prints nothing.
check_quiet() {
  local description=$1 output
  shift
  if output=$("$@" 2>&1) && [[ -z "$output" ]]; then pass "$description"; else fail "$description" "$*" "$output"; fi
}
for tool in desktop-file-validate appstreamcli groff readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps installs it)"; exit 77; }
done

# A prefix with bytes beyond ASCII (UTF-8 and a lone Latin-1 byte), spaces
# and glob characters: the install and the uninstall take every path whole.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/trashlet-install Müll ü"$'\xfc'" [1]*.XXXXXX")
# The install below rewrites the build's install_manifest.txt; keep the user's
# own (from an install to ~/.local, say) so that their uninstall still works.
manifest=$build/install_manifest.txt
[[ -f "$manifest" ]] && cp -p "$manifest" "$prefix.manifest"
restore_manifest() {
  if [[ -f "$prefix.manifest" ]]; then mv "$prefix.manifest" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; rm -rf "$prefix"' EXIT
if ! output=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "FATAL: cmake --install failed"; echo "$output"; exit 1
fi

for file in bin/trashlet share/applications/trashlet.desktop share/man/man1/trashlet.1 \
  share/metainfo/io.github.trashlet.Trashlet.metainfo.xml \
  share/licenses/trashlet/LICENSE share/icons/hicolor/scalable/apps/trashlet.svg \
  share/icons/hicolor/48x48/apps/trashlet.png; do
  if [[ -f "$prefix/$file" ]]; then pass "installs $file"; else fail "installs $file" "missing"; fi
done
[[ -x "$prefix/bin/trashlet" ]] && pass "the program is executable" || fail "the program is executable" "mode $(stat -c %a "$prefix/bin/trashlet")"
# It links only to the system's libraries, so it carries no search path of
# its own (one relative to $ORIGIN would load a library from beside it).
if dynamic=$(readelf -d "$prefix/bin/trashlet" 2>&1) && ! grep -qE 'RUNPATH|RPATH' <<<"$dynamic"; then
  pass "the installed program has no RUNPATH or RPATH"
else
  fail "the installed program has no RUNPATH or RPATH" "$(grep -E 'RUNPATH|RPATH' <<<"$dynamic")"
fi

check_quiet "desktop-file-validate passes the installed entry" \
  desktop-file-validate "$prefix/share/applications/trashlet.desktop"
metainfo=$prefix/share/metainfo/io.github.trashlet.Trashlet.metainfo.xml
# Errors, warnings and infos fail; pedantic notes (the upper case in the id) do not.
if output=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) && ! grep -qE '^ *[EWI]: ' <<<"$output"; then
  pass "appstreamcli validate --no-net passes the metainfo"
else
  fail "appstreamcli validate --no-net passes the metainfo" "$output"
fi
if output=$(appstreamcli validate-tree --no-net --no-color "$prefix" 2>&1) && ! grep -qE '^ *[EWI]: ' <<<"$output"; then
  pass "appstreamcli validate-tree passes the installed tree (metainfo and desktop entry together)"
else
  fail "appstreamcli validate-tree passes the installed tree" "$output"
fi
grep -q '<launchable type="desktop-id">trashlet.desktop</launchable>' "$metainfo" &&
  grep -q '<release version="1.0.0"' "$metainfo" &&
  pass "the metainfo launches the installed entry and names release 1.0.0" ||
  fail "the metainfo launches the installed entry and names release 1.0.0" "$(grep -E 'launchable|release ' "$metainfo")"

check_quiet "the man page renders without warnings (groff -ww -z)" \
  groff -man -ww -z "$prefix/share/man/man1/trashlet.1"
if grep -q 'gio' "$prefix/share/man/man1/trashlet.1" && grep -q 'trash\\-list' "$prefix/share/man/man1/trashlet.1"; then
  pass "the man page's SEE ALSO names gio and trash-cli"
else
  fail "the man page's SEE ALSO names gio and trash-cli" "$(grep -A8 'SEE ALSO' "$prefix/share/man/man1/trashlet.1")"
fi
version=$("$prefix/bin/trashlet" --version)
[[ "$version" == "Trashlet 1.0.0.0" ]] && pass "the installed program answers --version" || fail "the installed program answers --version" "$version"
grep -qx 'X-Trashlet-Version=1.0.0.0' "$prefix/share/applications/trashlet.desktop" &&
  grep -q '"Trashlet 1.0.0.0"' "$prefix/share/man/man1/trashlet.1" &&
  pass "desktop entry and man page carry the version" ||
  fail "desktop entry and man page carry the version" "$(grep -h Version "$prefix"/share/applications/trashlet.desktop)"

# The uninstall target removes exactly what the install listed, and names the
# settings it leaves (here a file beside the program, as a copy that ran before
# it was installed leaves one).
printf '[Config]\n' >"$prefix/bin/trashlet.ini"
if output=$(XDG_CONFIG_HOME=$prefix/no-config cmake --build "$build" --target uninstall 2>&1); then
  left=$(find "$prefix" -type f -o -type l)
  [[ "$left" == "$prefix/bin/trashlet.ini" ]] && pass "the uninstall target removes every installed file" ||
    fail "the uninstall target removes every installed file, and only those" "left: $left"
  grep -qF "Left in place (your settings; remove it yourself if you want): $prefix/bin/trashlet.ini" <<<"$output" &&
    pass "the uninstall target names the settings it leaves" ||
    fail "the uninstall target names the settings it leaves" "$output"
  [[ ! -e "$prefix/share/licenses/trashlet" ]] && pass "and the program's own licence folder" ||
    fail "and the program's own licence folder" "still there"
else
  fail "the uninstall target runs" "$output"
fi

if ((failures > 0)); then echo "installed tree: $failures checks failed"; exit 1; fi
echo "installed tree: all checks passed"
