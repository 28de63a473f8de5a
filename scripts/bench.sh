#!/usr/bin/env bash
# Measures what a frame costs on Mesa's software GL, on virtual displays of
# its own: mirabuz, alone and paced to 60 Hz, against the same calls built
# plainly and glxgears; the floor and where a frame goes; start-up, memory
# and the first message; and our own code's share, with a recorder in place
# of GL; a long run of 100,000 frames with the chase view switched by real
# input; and the web edition's cost per frame in each browser engine beside
# the desktop program's (bench/web_bench.py), and Lighthouse's scores of it
# (bench/web_lighthouse.py). Every figure the documentation quotes comes
# from this output.
#
#     scripts/bench.sh [--web-before OTHER_PAGE]
#
# With --web-before, another build of the page (main's, say) is measured
# beside this one in the same run (bench/web_bench.py's --before).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

web_before=()
if [ "${1:-}" = --web-before ]; then
    [ -f "${2:-}" ] || { echo "bench.sh: --web-before wants a page built before, not '${2:-}'" >&2; exit 2; }
    web_before=(--before "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")")
fi

ensure_packages "${BUILD_PACKAGES[@]}" "${VIRTUAL_DISPLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" libbenchmark-dev mesa-utils
ensure_npm
# (the web edition's packages are among the tests')
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target frame_bench code_bench long_run_bench >/dev/null
"$build/bench/frame_bench" | tee "$build/frame_bench.txt"
echo
echo "Our own code per frame (the motion step and the issue of its calls), with a recorder in place of GL"
echo "(an upper bound: the recorder keeps every call):"
"$build/bench/code_bench" --benchmark_min_time=1 2>/dev/null | grep -E '^drawScene'
echo
"$build/bench/long_run_bench"

# The web edition beside the desktop program: Chromium draws at the display's
# refresh, so the desktop's figure is mirabuz's CPU per frame paced to 60 Hz
# (the median, from the table "Paced to 60 Hz" above).
echo
desktop_ms=$(awk -F'|' '/^Paced to/ { paced = 1 } paced && $2 ~ /^ mirabuz +$/ { split($3, figure, " "); print figure[1]; exit }' \
    "$build/frame_bench.txt")
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/web" -j "$CMAKE_BUILD_PARALLEL_LEVEL" >/dev/null
python3 "$root/bench/web_bench.py" "$root/build/web/mirabuz.html" "$desktop_ms" "${web_before[@]}"

# Lighthouse's scores of the page, as a phone loads it, beside a page of a
# line of text alone (bench/web_lighthouse.py).
echo
python3 "$root/bench/web_lighthouse.py" "$root/build/web/mirabuz.html"
