#!/usr/bin/env bash
# The zip as a Windows user gets it:
#   package_check.sh ZIP TRASHLET.EXE PE_RESOURCES.EXE BIN_TOOL.EXE DESKTOP_TOOL.EXE
# (TRASHLET.EXE is the build's, which the zip must not be older than.)
# Unpacked: at most 30 MB; no debugging sections in any program or DLL;
# only trashlet.exe, its DLLs and the plugins it uses (no test programs, no
# offscreen or minimal platform, no test library); README.txt and LICENSE.txt
# with CR LF line ends; the program's icon at 16, 24, 32, 48 and 256 pixels
# and its manifest, as Windows' resource loader reads them; and trashlet.exe
# starts from the unpacked folder under C:\ with what the zip holds.
source "$(dirname "$0")/e2e_lib.sh"
zip=$1 built=$2 resources_tool=$3
[[ -f $zip ]] || fail "no $zip: scripts/build-windows makes it"
[[ ! $built -nt $zip ]] || fail "$zip is older than $built: run scripts/build-windows"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; wine_e2e_cleanup' EXIT
unzip -q "$zip" -d "$unpacked"
folder=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
[[ $(basename "$folder") == "$(basename "$zip" .zip)" ]] || fail "the zip holds no folder of its own name"

bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
echo "unpacked: $bytes bytes; packed: $(stat -c %s "$zip") bytes"
((bytes <= 30 * 1000 * 1000)) || fail "unpacked $bytes bytes, more than 30 MB"

files=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' LICENSE.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll README.txt imageformats/qico.dll \
  libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  trashlet.exe | sort)
[[ $files == "$expected" ]] || fail "the zip holds$(diff <(echo "$expected") <(echo "$files") | sed -n 's/^[<>]/&/p' | tr '\n' ' ') (< missing, > not wanted)"

while IFS= read -r -d '' binary; do
  sections=$(x86_64-w64-mingw32-objdump -h "$binary" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
  [[ -z $sections ]] || fail "${binary#"$folder"/} keeps debugging sections: $sections"
done < <(find "$folder" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)

crlf_only() { awk 'BEGIN { RS = "\n" } !/\r$/ { bad = 1 } END { exit bad }' "$1" && [[ $(tail -c 2 "$1" | od -An -c | tr -d ' ') == '\r\n' ]]; }
for text in README.txt LICENSE.txt; do
  crlf_only "$folder/$text" || fail "$text has lines that do not end in CR LF"
done
tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$wine_e2e_repo/LICENSE" || fail "LICENSE.txt is not the project's licence"
for phrase in 'trashlet.exe' 'shell:startup' '%APPDATA%\Trashlet\trashlet.ini' 'beside' 'LICENSE.txt'; do
  grep -qF "$phrase" "$folder/README.txt" || fail "README.txt does not mention $phrase"
done

# From here on under Wine, in C:\TrashletZip laid out from the unpacked zip
# alone (with the test tools beside it, programs of their own).
wine_e2e_setup TrashletZip "$folder/trashlet.exe" "$folder" "$4" "$5"
cp "$resources_tool" pe_resources.exe
report=$(wine "$WINE_E2E_DIR_WIN\\pe_resources.exe" "$WINE_E2E_DIR_WIN\\trashlet.exe" | tr -d '\r')
sizes=$(awk '$1 == "icon" { print $2 }' <<<"$report" | sort -n -u | tr '\n' ' ')
[[ $sizes == "16 24 32 48 256 " ]] || fail "the program's icon has the sizes $sizes"
awk '$1 == "icon" && $2 == 256 && $3 == 32 { found = 1 } END { exit !found }' <<<"$report" \
  || fail "no true-colour 256 pixel icon"
manifest=$(sed -n '/^manifest$/,$p' <<<"$report")
[[ -n $manifest ]] || fail "no manifest resource"
for needle in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2<' '>true/pm<' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' 'level="asInvoker"'; do
  grep -qF "$needle" <<<"$(tr -s ' \n' ' ' <<<"$manifest")" || fail "the manifest lacks $needle"
done
pass "the program's icon and manifest"

# Started as a user would, from the unpacked folder.
printf '[Config]\r\nLeft=100\r\nTop=120\r\nTrayIcon=0\r\n' >trashlet.ini
wine_e2e_start_gadget 100 120
echo PASS
