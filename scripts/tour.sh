#!/usr/bin/env bash
# Records the opening and one whole tour of the teapot (frames 1 to 313) from
# the real program on a virtual display, and makes docs/tour.gif of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

build_release "${VIRTUAL_DISPLAY_PACKAGES[@]}" >/dev/null
build=$BUILD
frames="$build/tour"
rm -rf "$frames" && mkdir -p "$frames"
g++ -std=c++17 -O2 -Wall -Wextra -shared -fPIC "$root/tools/tour_capture.cpp" -o "$build/tour_capture.so" -ldl -lGL

start_xvfb
trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
DISPLAY=$XVFB_DISPLAY LD_PRELOAD="$build/tour_capture.so" MIRABUZ_TOUR_DIR="$frames" MIRABUZ_TOUR_FIRST=1 \
    MIRABUZ_TOUR_LAST=313 "$build/mirabuz"

# Every second frame at 25 frames a second: the tour at 50 steps a second,
# close to the speed on a 60 Hz display. Half size, and one palette for all
# frames, so that only the teapot changes from one frame to the next.
convert "$frames"/frame-*[13579].ppm -resize 50% "$frames/small-%04d.ppm"
convert "$frames"/small-00[0-9]0.ppm -append +dither -colors 255 -unique-colors "$frames/palette.ppm"
convert -delay 4 -loop 0 "$frames"/small-*.ppm +dither -remap "$frames/palette.ppm" -layers Optimize \
    "$root/docs/tour.gif"
echo "$(ls "$frames"/frame-* | wc -l) frames recorded; $(du -h "$root/docs/tour.gif" | cut -f1) in docs/tour.gif"
