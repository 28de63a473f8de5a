#!/usr/bin/env bash
# scripts/run.sh as a user runs it without a display: it builds the program,
# hands it the user's options, and saves a screenshot of its window, which
# the fresh-Debian guard's check takes for the scene; and that check refuses
# a picture of two colours.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A window of another size and place than the program's own 640 x 480 at
# the origin: the options reached GLUT, and the screenshot is of the window.
env -u DISPLAY "$root/scripts/run.sh" -geometry 320x240+50+60 >"$work/run.log" 2>&1 ||
    { cat "$work/run.log"; fail "scripts/run.sh -geometry 320x240+50+60"; }
shot=$(sed -n 's/^Screenshot saved to //p' "$work/run.log")
[ -f "$shot" ] || { cat "$work/run.log"; fail "no screenshot"; }
size=$(identify -format '%wx%h' "$shot")
[ "$size" = 320x240 ] || fail "the screenshot is $size, not the 320x240 window -geometry asked for"
check_screenshot "$shot" || fail "the screenshot is not of the scene"
# The standard view leaves black all around the square: the picture's
# corners are the window's, not the screen's around it.
for corner in 1,1 318,1 1,238 318,238; do
    colour=$(convert "$shot" -format "%[pixel:p{$corner}]" info:)
    [[ "$colour" =~ ^(black|srgb\(0,0,0\)|gray\(0\))$ ]] || fail "the screenshot's corner $corner is $colour, not black"
done
echo "scripts/run.sh -geometry 320x240+50+60: a screenshot of the 320x240 window"

# The guard's check refuses a black window with a white corner.
convert -size 640x480 xc:black -fill white -draw 'rectangle 0,0 99,99' "$work/two-colours.png"
! check_screenshot "$work/two-colours.png" 2>/dev/null || fail "a picture of two colours passed for the scene"
echo "a picture of two colours is refused"
