#!/usr/bin/env bash
# Builds Mirabuz and starts it. Without a display it runs on a virtual one
# for a few seconds and saves a screenshot instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

if [ -n "${DISPLAY:-}" ]; then build_release; else build_release "${VIRTUAL_DISPLAY_PACKAGES[@]}"; fi
build=$BUILD

if [ -n "${DISPLAY:-}" ]; then
    exec "$build/mirabuz" "$@"
fi

echo "No display (DISPLAY is not set): running Mirabuz on a virtual display for 5 seconds."
start_xvfb
trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
DISPLAY=$XVFB_DISPLAY "$build/mirabuz" "$@" &
program=$!
sleep 5
kill -0 "$program" 2>/dev/null || { wait "$program" || true; echo "Mirabuz ended before its screenshot" >&2; exit 1; }
# The program's window, wherever and however large its options made it.
window=$(DISPLAY=$XVFB_DISPLAY xwininfo -root -tree | awk '/"Q417/ {print $1; exit}')
[ -n "$window" ] || { echo "Mirabuz shows no window" >&2; exit 1; }
shot="$build/mirabuz-screenshot.png"
import -display "$XVFB_DISPLAY" -window "$window" "$shot"
kill "$program" 2>/dev/null || true
echo "Screenshot saved to $shot"
