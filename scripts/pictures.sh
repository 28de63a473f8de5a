#!/usr/bin/env bash
# Remakes the README's pictures from the real program on a virtual display:
# the end-to-end tests save what they see, and this copies it to docs/; and
# the web edition's from the page in headless Chromium.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

build_tests e2e_test
"$BUILD/tests/e2e_test" \
    --gtest_filter='EndToEnd.WindowIs*:ChaseSwitch.MenuShowsItsLabel*:*OnADesktop.PressDrag*/openbox:*OnAScaledDesktop.TheWindowAndTheMenu*/192dpi' \
    >/dev/null
artefacts="$BUILD/tests/artefacts"
cp "$artefacts/WindowIs640By480AtTheOriginWithTheExactTitle-standard.png" "$root/docs/screenshot.png"
# The menu just opened over the window at the screen's origin.
convert "$artefacts/MenuShowsItsLabelAsSoonAsItOpens-menu.png" -crop 360x70+180+130 +repage "$root/docs/menu.png"
# The window in its frame at +150+120 under openbox, with the message over it.
convert "$artefacts/PressDragReleaseChoosesTheEntryAndTheMessageBelongsToTheWindow-openbox-message.png" -crop 662x522+140+110 \
    +repage "$root/docs/message.png"
# The window at 200 % (Xft.dpi 192) at the screen's origin, its menu open.
convert "$artefacts/TheWindowAndTheMenuAreAsLargeAsTheScaleSays-192dpi-screen.png" -crop 1280x960+0+0 +repage \
    -define png:compression-level=9 -define png:compression-filter=5 "$root/docs/hidpi.png"
# The web edition, with its menu open and with its message, on a desktop and
# on a phone.
ensure_packages "${WEB_PACKAGES[@]}"
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/web" -j "$CMAKE_BUILD_PARALLEL_LEVEL" >/dev/null
python3 "$root/tools/web_pictures.py" "$root/build/web/mirabuz.html" "$root/docs"
echo "Pictures saved in $root/docs"
