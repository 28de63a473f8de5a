#!/usr/bin/env bash
# Measures what a frame costs, on a virtual display of its own: full frames
# against empty ones, freeglut's shapes, our own code, and start-up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${VIRTUAL_DISPLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" libbenchmark-dev
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target frame_bench code_bench mirabuz >/dev/null
"$build/bench/frame_bench" "$build/bench/code_bench"
