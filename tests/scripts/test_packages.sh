#!/usr/bin/env bash
# What the tests rely on is installed by the test command itself: each file
# below comes in a package that scripts/lib.sh's lists name, so that a fresh
# machine has it (a test that only finds it here, installed by chance, would
# prove nothing elsewhere).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
listed=" ${BUILD_PACKAGES[*]} ${VIRTUAL_DISPLAY_PACKAGES[*]} ${TEST_PACKAGES[*]} ${NODE_PACKAGES[*]} "
failures=0
while read -r file why; do
    [ -n "$file" ] || continue
    # Through the alternatives' links to the file a package installs, listed
    # "wine, wine64: /usr/bin/wine-stable" where packages share it, and
    # "libxtst6:amd64: ..." for a library of one architecture.
    real=$(readlink -f "$file")
    owners=$(dpkg-query -S "$real" 2>/dev/null | sed -n "s|: $real\$||p" | tr -d ',' | sed 's/:[^ ]*//g') || true
    found=
    for package in $owners; do
        [[ "$listed" == *" $package "* ]] && found=$package
    done
    if [ -z "$owners" ]; then
        echo "FAIL: $file ($why) comes in no installed package"
        failures=$((failures + 1))
    elif [ -z "$found" ]; then
        echo "FAIL: $file ($why) comes in $owners, which scripts/lib.sh does not install"
        failures=$((failures + 1))
    else
        echo "$file: $found"
    fi
done <<'LIST'
/usr/bin/Xvfb                       every test's X server
/usr/bin/xdpyinfo                   the check that a client reaches it
/usr/bin/openbox                    a desktop's window manager
/usr/bin/metacity                   a compositing window manager
/usr/bin/dbus-launch                what GTK would start a session bus with, which the message must not leave behind
/usr/libexec/at-spi-bus-launcher    the screen reader's bus, started for GTK by a session bus
/usr/bin/wine                       the Windows build's tests
/usr/bin/wrestool                   the Windows build's resources
/usr/bin/lintian                    the package's check
/usr/bin/hardening-check            the packaged program's hardening
/usr/bin/appstreamcli               the metadata's check
/usr/bin/desktop-file-validate      the desktop entry's check
/usr/bin/firefox-esr                the web edition's tests in Firefox
/usr/lib/x86_64-linux-gnu/girepository-1.0/WebKit2-4.1.typelib   the web edition's tests in WebKitGTK
/usr/lib/python3/dist-packages/gi/__init__.py   WebKitGTK's bindings for Python
/usr/lib/x86_64-linux-gnu/libXtst.so.6   the X input WebKitGTK is given
/usr/bin/node                       the web's checkers (html-validate, axe-core from npm)
/usr/bin/npm                        their installation from the lock file
LIST
[ "$failures" -eq 0 ]
