#!/usr/bin/env bash
# Builds the Debian package as README says (scripts/build-deb) and checks it
# as Debian would: its files, its control fields (Depends from the shared
# libraries), lintian without errors or warnings, the binary's hardening, and
# that README's packager recipe keeps the preprocessor flags.
#   check_deb.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "${1:?usage: check_deb.sh SOURCE_DIR}")

failures=0
fail() { printf 'FAIL - %s\n' "$1"; shift; printf '         %s\n' "$@"; failures=$((failures + 1)); }
pass() { printf 'ok   - %s\n' "$1"; }
for tool in dpkg-buildpackage dh lintian hardening-check readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps --package installs it)"; exit 77; }
done

out=$(mktemp -d "${TMPDIR:-/tmp}/trashlet-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
if ! log=$(DEB_BUILD_JOBS=${DEB_BUILD_JOBS:-4} "$source_dir/scripts/build-deb" "$out" 2>&1); then
  echo "FATAL: scripts/build-deb failed"; tail -n 40 <<<"$log"; exit 1
fi
version=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$out/trashlet_${version}_${arch}.deb
[[ -f "$deb" ]] || { echo "FATAL: no $deb"; ls "$out"; exit 1; }
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"

# Every file, and no other: the program, the desktop's files, the manual, and
# Debian's copyright and changelog.
expected="./usr/bin/trashlet
./usr/share/applications/trashlet.desktop
./usr/share/doc/trashlet/changelog.gz
./usr/share/doc/trashlet/copyright
./usr/share/icons/hicolor/128x128/apps/trashlet.png
./usr/share/icons/hicolor/16x16/apps/trashlet.png
./usr/share/icons/hicolor/22x22/apps/trashlet.png
./usr/share/icons/hicolor/24x24/apps/trashlet.png
./usr/share/icons/hicolor/256x256/apps/trashlet.png
./usr/share/icons/hicolor/32x32/apps/trashlet.png
./usr/share/icons/hicolor/48x48/apps/trashlet.png
./usr/share/icons/hicolor/64x64/apps/trashlet.png
./usr/share/icons/hicolor/scalable/apps/trashlet.svg
./usr/share/man/man1/trashlet.1.gz
./usr/share/metainfo/io.github.trashlet.Trashlet.metainfo.xml"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[[ "$files" == "$(LC_ALL=C sort <<<"$expected")" ]] && pass "the package holds exactly the installed files" ||
  fail "the package holds exactly the installed files" "$(diff <(LC_ALL=C sort <<<"$expected") - <<<"$files")"
head -n1 "$unpacked/usr/share/doc/trashlet/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  grep -q '^License: Expat$' "$unpacked/usr/share/doc/trashlet/copyright" &&
  pass "the copyright file is machine-readable and names the licence" ||
  fail "the copyright file is machine-readable and names the licence" "$(head -n3 "$unpacked/usr/share/doc/trashlet/copyright")"

program_version=$("$unpacked/usr/bin/trashlet" --version)
[[ "$program_version" == "Trashlet $version" ]] && pass "the package's version is the program's ($version)" ||
  fail "the package's version is the program's" "package $version, program: $program_version"
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps names each library's package with the version the binary needs.
for library in 'libc6 (>= ' 'libqt6core6 (>= ' 'libqt6gui6 (>= ' 'libqt6widgets6 (>= ' 'libqt6dbus6 (>= ' 'libstdc++6 (>= ' libxcb1; do
  grep -qF "$library" <<<"$depends" || fail "Depends names $library" "Depends: $depends"
done
pass "Depends comes from the shared libraries: $depends"

if output=$(lintian --fail-on error,warning --tag-display-limit 0 "$out/trashlet_${version}_${arch}.changes" 2>&1 |
  grep -v 'running with root privileges'); [[ -z "$output" ]]; then
  pass "lintian reports nothing on the package"
else
  fail "lintian reports nothing on the package" "$output"
fi

# Control-flow protection cannot be had on Debian 12 (its C start files carry
# no IBT marks), so that one check is off.
binary=$unpacked/usr/bin/trashlet
report=$(hardening-check --nocfprotection "$binary" 2>&1)
status=$?
for line in 'Position Independent Executable: yes' 'Fortify Source functions: yes' \
  'Read-only relocations: yes' 'Immediate binding: yes' 'Stack protected: yes'; do
  grep -qF "$line" <<<"$report" || fail "hardening-check: $line" "$report"
done
((status == 0)) && pass "hardening-check passes the program (PIE, fortify, full RELRO, BIND_NOW, stack protector)" ||
  fail "hardening-check passes the program" "$report"
dynamic=$(readelf -d "$binary")
! grep -qE 'RUNPATH|RPATH' <<<"$dynamic" && pass "the packaged program has no RUNPATH" ||
  fail "the packaged program has no RUNPATH" "$(grep -E 'RUNPATH|RPATH' <<<"$dynamic")"

# README's packager recipe, run up to its configure with the flags Debian's
# tools give: the preprocessor's (-D_FORTIFY_SOURCE=2) must reach the compiler.
recipe=$(awk '/A packager.s build/ {found = 1} found && /^```sh/ {inside = 1; next} inside && /^```/ {exit} inside' "$source_dir/README.md")
configure_upto=$(awk '{print} /^[^#]*cmake -S/ {exit}' <<<"$recipe")
[[ "$configure_upto" == *"cmake -S"* ]] || fail "README has a packager's recipe" "$recipe"
recipe_dir=$out/recipe
mkdir -p "$recipe_dir"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$recipe_dir"
if (cd "$recipe_dir" && eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" &&
  bash -euo pipefail -c "$configure_upto" >"$out/recipe.log" 2>&1); then
  cxx_flags=$(grep '^CMAKE_CXX_FLAGS:' "$recipe_dir/build/CMakeCache.txt")
  link_flags=$(grep '^CMAKE_EXE_LINKER_FLAGS:' "$recipe_dir/build/CMakeCache.txt")
  grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$cxx_flags" && grep -q -- '-O2' <<<"$cxx_flags" &&
    pass "README's packager recipe passes CPPFLAGS and CXXFLAGS to the compiler" ||
    fail "README's packager recipe passes CPPFLAGS and CXXFLAGS to the compiler" "$cxx_flags"
  grep -q -- '-z,now' <<<"$link_flags" && grep -q -- '-z,relro' <<<"$link_flags" &&
    pass "and LDFLAGS to the linker (full RELRO, BIND_NOW)" || fail "and LDFLAGS to the linker" "$link_flags"
else
  fail "README's packager recipe configures" "$configure_upto" "$(tail -n 20 "$out/recipe.log")"
fi

if ((failures > 0)); then echo "package: $failures checks failed"; exit 1; fi
echo "package: all checks passed"
