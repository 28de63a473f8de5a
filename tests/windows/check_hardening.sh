#!/usr/bin/env bash
# mirabuz.exe hardened as a security review of a Windows program expects:
# ASLR with high entropy and DEP in its header (objdump -p), and the stack
# protector and fortified functions compiled into our code and freeglut's,
# their checks linked in (the .exe is stripped: its strings show libssp's,
# and the objects it was linked from show what calls them).
#
#     check_hardening.sh WINDOWS_BUILD_FOLDER
set -euo pipefail
build=$1
exe="$build/mirabuz.exe"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm strings; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool (Debian package binutils-mingw-w64-x86-64 or binutils)"
done

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
characteristics=$(sed -n '/^DllCharacteristics/,/^[A-Z]/p' <<<"$headers" | sed '$d')
echo "$characteristics"
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "DllCharacteristics lacks $flag"
done
# ASLR needs the relocations to move the program.
grep -qw '\.reloc' <<<"$(x86_64-w64-mingw32-objdump -h "$exe")" || fail "no .reloc section: the program cannot be moved"

# libssp's reports, linked in from the static library.
texts=$(strings -a "$exe")
for report in "stack smashing detected" "buffer overflow detected"; do
    grep -qF "*** $report ***" <<<"$texts" || fail "the program holds no check that reports '$report'"
done
echo "libssp's checks linked in: stack smashing, buffer overflow"

# The objects the program was linked from: every one of ours that has a
# function to protect, and freeglut's, call the stack protector; freeglut's
# call fortified functions.
# calling_objects PATTERN FILE...: the objects among FILE... (members, for an
# archive) that call a function matching PATTERN.
calling_objects() {
    local pattern=$1
    shift
    x86_64-w64-mingw32-nm -A "$@" | grep -E " U ($pattern)\$" | sed 's/: *[0-9a-f]* *U .*//' | sort -u
}
ours=("$build"/CMakeFiles/mirabuz.dir/src/*.obj)
freeglut="$build/freeglut/install/lib/libglut.a"
[ -e "${ours[0]}" ] && [ -e "$freeglut" ] || fail "the program's objects or freeglut's library are not in $build"
protected=$(calling_objects __stack_chk_fail "${ours[@]}" | wc -l)
[ "$protected" -gt 0 ] || fail "no object of ours calls the stack protector"
protectedFreeglut=$(calling_objects __stack_chk_fail "$freeglut" | wc -l)
[ "$protectedFreeglut" -gt 0 ] || fail "no object of freeglut's calls the stack protector"
fortified=$(x86_64-w64-mingw32-nm "$freeglut" | sed -nE 's/^ +U (__[a-z]+_chk)$/\1/p' | sort -u | tr '\n' ' ')
[ -n "$fortified" ] || fail "freeglut calls no fortified function"
echo "the stack protector called by $protected of our ${#ours[@]} objects and $protectedFreeglut of freeglut's;" \
    "fortified functions in freeglut: $fortified"
