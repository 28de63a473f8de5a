#!/usr/bin/env bash
# mirabuz.exe is one file that runs on a bare Windows: freeglut, libstdc++ and
# libgcc are linked in, and it imports only DLLs that come with Windows.
set -euo pipefail
exe=$1
system_dlls=" advapi32.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll winmm.dll "
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
echo "imports:" $imports
[ -n "$imports" ] || { echo "FAIL: no imports read from $exe" >&2; exit 1; }
for dll in $imports; do
    [[ "$system_dlls" == *" $dll "* ]] || { echo "FAIL: $dll does not come with Windows" >&2; exit 1; }
done
