#!/usr/bin/env bash
# Cross-builds mirabuz.exe for 64-bit Windows with MinGW-w64 (freeglut
# included, from Debian's source package) and packs the zip for Windows
# users: build/windows/mirabuz-<version>-win64.zip. The author set in that
# folder's cache stays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

ensure_packages "${WINDOWS_PACKAGES[@]}"
build="$root/build/windows"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DMIRABUZ_TESTS=OFF >/dev/null
cmake --build "$build" -j "$CMAKE_BUILD_PARALLEL_LEVEL"
(cd "$build" && cpack -G ZIP >/dev/null)
echo "Made $(ls "$build"/mirabuz-*-win64.zip)"
