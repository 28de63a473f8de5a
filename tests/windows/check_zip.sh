#!/usr/bin/env bash
# The zip for Windows users, made from the Windows build folder as
# scripts/windows-zip.sh makes it: one folder with the program, the README
# and the licences (ours and freeglut's, which is linked in), the program
# being the one that was built.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
zip=$(ls "$work"/*.zip)
name=$(basename "$zip" .zip)
echo "zip: $name.zip"
[[ "$name" =~ ^mirabuz-[0-9]+\.[0-9]+\.[0-9]+-win64$ ]] || fail "unexpected name $name.zip"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
contents=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE ./$name/LICENSE.freeglut ./$name/README.md ./$name/mirabuz.exe "
[ "$contents" = "$expected" ] || fail "holds '$contents', expected '$expected'"
root=$(cd "$(dirname "$0")/../.." && pwd)
cmp "$work/unpacked/$name/mirabuz.exe" "$build/mirabuz.exe" || fail "mirabuz.exe is not the one built"
cmp "$work/unpacked/$name/LICENSE" "$root/LICENSE" || fail "LICENSE differs"
echo "holds: $contents"
