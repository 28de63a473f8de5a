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
shot="$build/mirabuz-screenshot.png"
import -display "$XVFB_DISPLAY" -window root -crop 640x480+0+0 "$shot"
kill "$program" 2>/dev/null || true
echo "Screenshot saved to $shot"
