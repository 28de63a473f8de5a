#!/usr/bin/env bash
# The zip for Windows users, made from the Windows build folder as
# scripts/windows-zip.sh makes it, checked as a Windows user gets it: one
# folder with the program, a read-me written for Windows users and the
# licences (ours and freeglut's, which is linked in) as text files; the
# program the one that was built, a GUI program (no console beside it) with
# its version information and manifest, and without debugging sections.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack:cmake x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 wrestool:icoutils iconv:libc-bin \
    python3:python3; do
    command -v "${tool%%:*}" >/dev/null || fail "missing tool: ${tool%%:*} (Debian package ${tool#*:})"
done

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
zip=$(ls "$work"/*.zip)
name=$(basename "$zip" .zip)
echo "zip: $name.zip"
[[ "$name" =~ ^mirabuz-[0-9]+\.[0-9]+\.[0-9]+-win64$ ]] || fail "unexpected name $name.zip"
version=${name#mirabuz-}
version=${version%-win64}

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder="$work/unpacked/$name"
contents=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE-freeglut.txt ./$name/LICENSE.txt ./$name/README.txt ./$name/mirabuz.exe "
[ "$contents" = "$expected" ] || fail "holds '$contents', expected '$expected'"
echo "holds: $contents"
exe="$folder/mirabuz.exe"
cmp "$exe" "$build/mirabuz.exe" || fail "mirabuz.exe is not the one built"

# The texts open in Notepad as they are: CRLF line ends, no Linux set-up.
for text in README.txt LICENSE.txt LICENSE-freeglut.txt; do
    [ "$(grep -c $'\r$' "$folder/$text")" -eq "$(wc -l <"$folder/$text")" ] || fail "$text has lines without CRLF"
done
root=$(cd "$(dirname "$0")/../.." && pwd)
cmp <(tr -d '\r' <"$folder/LICENSE.txt") "$root/LICENSE" || fail "LICENSE.txt is not LICENSE"
grep -q "double-click mirabuz.exe" "$folder/README.txt" || fail "README.txt does not say how to start the program"
grep -q "Mirabuz $version for Windows" "$folder/README.txt" || fail "README.txt does not name version $version"
! grep -qiE 'apt|debian|cmake|\.md\b' "$folder/README.txt" || fail "README.txt talks about building on Linux"

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -qE '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$headers" ||
    fail "not a GUI program: $(grep '^Subsystem' <<<"$headers")"
echo "subsystem: $(grep '^Subsystem' <<<"$headers" | tr -s '\t ' ' ')"
sections=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\./ {print $2}' | tr '\n' ' ')
! grep -q '\.debug' <<<"$sections" || fail "debugging sections shipped: $sections"
echo "sections: $sections($(stat -c %s "$exe") bytes)"

# The version information, as Properties > Details shows it (UTF-16).
details=$(wrestool -x --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n' | grep -v '^$')
for pair in "ProductName:Mirabuz" "FileVersion:$version" "ProductVersion:$version" "OriginalFilename:mirabuz.exe" \
    "FileDescription:Mirabuz, a 3D scene with a wire teapot" "LegalCopyright:Copyright (c) 2026 Mirabuz authors. MIT licence."; do
    grep -A1 -x "${pair%%:*}" <<<"$details" | tail -1 | grep -qxF "${pair#*:}" || fail "version information: no ${pair/:/ = }"
done
echo "version information: $(grep -A1 -x ProductName <<<"$details" | tail -1) $(grep -A1 -x FileVersion <<<"$details" | tail -1)"

# Properties > Details shows the strings of the block the translation names:
# the block's key is the translation's language and code page.
translation=$(wrestool -x --raw --type=16 "$exe" | python3 -c '
import re, struct, sys
data = sys.stdin.buffer.read()
key = "Translation".encode("utf-16-le") + b"\0\0"
at = data.find(key) + len(key)
at += -at % 4  # the value starts on a 32-bit boundary
language, codepage = struct.unpack_from("<HH", data, at)
block = re.search(re.escape("StringFileInfo".encode("utf-16-le")) + rb"\0\0.{0,40}?((?:[0-9A-Fa-f]\0){8})", data, re.S)
print("%04X%04X %s" % (language, codepage, block.group(1).decode("utf-16-le").upper() if block else "none"))')
read -r named block <<<"$translation"
[ "$named" = "$block" ] || fail "the version information's translation is $named, its strings are in block $block"
echo "version information: translation $named, the strings' block"

# The manifest: today's controls, aware of each display's scale, for
# Windows 10 and 11, run as the user.
manifest=$(wrestool -x --raw --type=24 "$exe")
# Windows refuses to start a program whose manifest names another
# architecture than its own ("side-by-side configuration is incorrect").
case $(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/^architecture: \([^,]*\).*/\1/p') in
    i386:x86-64) architecture=amd64 ;;
    i386) architecture=x86 ;;
    *) fail "mirabuz.exe is of an architecture this check does not know" ;;
esac
named=$(grep -o '<assemblyIdentity[^>]*name="Mirabuz"[^>]*>' <<<"$manifest" | grep -o 'processorArchitecture="[^"]*"')
[ "$named" = "processorArchitecture=\"$architecture\"" ] || fail "the manifest names $named for a program of $architecture"
for needle in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2, PerMonitor</dpiAwareness>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' 'level="asInvoker"'; do
    grep -qF "$needle" <<<"$manifest" || fail "the manifest lacks $needle"
done
echo "manifest: $architecture as the program, common controls 6, per-monitor DPI aware, Windows 10/11, as invoker"
