#!/usr/bin/env bash
# Builds the .deb, checks what it declares and contains, unpacks it into a
# temporary root and runs the unpacked program on Xvfb until its first frame.
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
work=$(mktemp -d)
program=
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/package/*.deb)
echo "package: $(basename "$deb")"

# Runtime dependencies come from the libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libgtk-3-0 libx11-6 libxi6 libglx0 libc6; do
    grep -q "$library" <<<"$depends" || fail "no dependency on $library"
done

dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/mirabuz" ] || fail "no /usr/bin/mirabuz"
desktop-file-validate "$work/root/usr/share/applications/mirabuz.desktop" || fail "desktop entry"
grep -q '^Categories=Graphics;Education;$' "$work/root/usr/share/applications/mirabuz.desktop" || fail "categories"

start_xvfb
DISPLAY=$XVFB_DISPLAY "$work/root/usr/bin/mirabuz" &
program=$!
for _ in $(seq 100); do
    window=$(DISPLAY=$XVFB_DISPLAY xwininfo -root -tree | awk '/"Q417/ {print $1; exit}')
    if [ -n "$window" ]; then
        brightest=$(import -display "$XVFB_DISPLAY" -window "$window" png:- | convert - -format '%[fx:maxima]' info:)
        if [ "$brightest" != "0" ]; then
            echo "the installed program drew its first frame"
            exit 0
        fi
    fi
    kill -0 "$program" 2>/dev/null || fail "the installed program ended"
    sleep 0.2
done
fail "no frame within 20 seconds"
