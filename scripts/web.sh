#!/usr/bin/env bash
# Builds the web edition, one self-contained page, build/web/mirabuz.html,
# and prints where it is. With a display it opens the page in the default
# browser; without one it loads it in headless Chromium for five seconds,
# saves a screenshot and prints where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

ensure_packages cmake make "${WEB_PACKAGES[@]}"
build="$root/build/web"
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$CMAKE_BUILD_PARALLEL_LEVEL"
page="$build/mirabuz.html"
echo "The page: $page ($(stat -c %s "$page") bytes; open it from disk or put it on any web server)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
    exec xdg-open "$page"
fi

echo "No display: loading the page in headless Chromium for 5 seconds."
shot="$build/mirabuz-screenshot.png"
python3 - "$root/tools" "$page" "$shot" <<'PYTHON'
import os, sys, time
sys.path.insert(0, sys.argv[1])
from chromium import Chromium
with Chromium(640, 480) as browser:
    browser.open("file://" + os.path.abspath(sys.argv[2]))
    time.sleep(5)
    browser.screenshot(sys.argv[3])
    errors = browser.page_errors()
    if errors:
        sys.exit("JavaScript errors on the page: %s" % errors)
PYTHON
echo "Screenshot saved to $shot"
