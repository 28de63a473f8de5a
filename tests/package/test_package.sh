#!/usr/bin/env bash
# Builds the .deb and checks it as a distribution would: lintian with no error
# and no warning, what it declares and contains (desktop entry, AppStream
# metadata, man page, icons, licence and changelog), then unpacks it into a
# temporary root and runs the unpacked program on Xvfb until its first frame,
# checking that the window names the class the desktop entry expects and
# carries the icon.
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

# Every tool this check runs, with the Debian package it comes in: a missing
# one is named, not mistaken for a failed check.
for tool in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev lintian:lintian desktop-file-validate:desktop-file-utils \
    appstreamcli:appstream groff:groff-base identify:imagemagick convert:imagemagick import:imagemagick \
    xwininfo:x11-utils xprop:x11-utils Xvfb:xvfb hardening-check:devscripts readelf:binutils; do
    command -v "${tool%%:*}" >/dev/null || fail "missing tool: ${tool%%:*} (Debian package ${tool#*:})"
done

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/package/*.deb)
echo "package: $(basename "$deb")"

# lintian as root says so on stderr; the tags go to stdout.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    { cat "$work/lintian.txt" "$work/lintian.err"; fail "lintian"; }
echo "lintian: no errors, no warnings$(grep -c '^I:' "$work/lintian.txt" | sed 's/^/, info tags: /')"
grep '^I:' "$work/lintian.txt" || true

# Runtime dependencies come from the libraries the program links, and the
# message needs a font with the Czech letters.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libgtk-3-0 libx11-6 libxi6 libglx0 libc6 fonts-dejavu-core; do
    grep -q "$package" <<<"$depends" || fail "no dependency on $package"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
    fail "the package's version is not the project's"

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
[ -x "$usr/bin/mirabuz" ] || fail "no /usr/bin/mirabuz"

# Hardened as Debian's own packages, in hardening-check's words: the
# packaged program, and the freeglut linked into it (an archive, for which
# it reads what it can). Stack clash protection shows only in a function
# whose frame passes a page, which none of the program has: "unknown"
# there, hardening-check's word for nothing to probe. The branch protection
# newer versions check is ARM's.
options=()
usage=$(hardening-check --help 2>&1 || true)
if [ "$(uname -m)" != aarch64 ] && grep -q -- --nobranchprotection <<<"$usage"; then
    options+=(--nobranchprotection)
fi
harden() {
    local file=$1
    shift
    report=$(hardening-check "${options[@]}" "$file") || { echo "$report"; fail "hardening-check $file"; }
    echo "$report"
    for feature in "$@"; do
        grep -q "^ $feature: yes" <<<"$report" || fail "$file: not '$feature: yes'"
    done
}
harden "$usr/bin/mirabuz" "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding" "Control flow integrity"
clash=$(grep '^ Stack clash protection:' <<<"$report" || true)
[ "$clash" = " Stack clash protection: yes" ] ||
    [ "$clash" = " Stack clash protection: unknown, no -fstack-clash-protection instructions found" ] ||
    fail "hardening-check's stack clash protection: '$clash'"
harden "$build/freeglut/install/lib/libglut.a" "Stack protected" "Fortify Source functions" "Control flow integrity"
# Debian's C library ships its start files unmarked for Intel's
# control-flow enforcement, so the link marks the program itself
# (cmake/hardening.cmake): every object of ours and of freeglut that it
# links must be marked, each member of an archive too.
objects=$(tr ' ' '\n' <"$build/CMakeFiles/mirabuz.dir/link.txt" | grep -E '^[^-/].*\.(o|a)$')
[ -n "$objects" ] || fail "no objects found on the program's link line"
for object in $objects; do
    (cd "$build" && readelf -n "$object") | awk -v object="$object" '
        /^File: / { member = $2; members[member] = 1 }
        /x86 feature: IBT, SHSTK/ { marked[member] = 1 }
        END { for (m in members) if (!(m in marked)) { print "unmarked: " m; bad = 1 }
              if (!length(members) && !length(marked)) { print "unmarked: " object; bad = 1 }
              exit bad }' || fail "$object is not marked IBT, SHSTK"
done
echo "marked IBT, SHSTK: $(wc -w <<<"$objects") objects and archives of ours and freeglut's"
# What hardening-check cannot see in a program: the flags each of our
# compilation units had, which the build's debugging information records.
producers=$(readelf --debug-dump=info "$build/mirabuz" | grep -A1 DW_AT_producer | grep -o 'GNU C.*' | sort -u)
[ -n "$producers" ] || fail "no compilation units recorded in $build/mirabuz's debugging information"
for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
    ! grep -v -e " $flag" <<<"$producers" || fail "compiled without $flag"
done
echo "every compilation unit: -fstack-protector-strong -fstack-clash-protection -fcf-protection"
desktop="$usr/share/applications/mirabuz.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Icon=mirabuz' "$desktop" || fail "the desktop entry names no icon"
# What the menu starts is the program the package installs, in a window of
# its own: no terminal opened beside it.
exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$usr/bin/$exec" ] || fail "the desktop entry starts '$exec', which the package does not install in /usr/bin"
[ "$(sed -n 's/^Terminal=//p' "$desktop")" = false ] || fail "the desktop entry does not say Terminal=false"
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "$metainfo" || fail "AppStream metadata"
# The validator cannot know which desktop entries the package installs.
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$launchable" ] && [ -f "$usr/share/applications/$launchable" ] ||
    fail "the metadata launches '$launchable', which the package does not install"
# Software centres search for the programs the metadata says it provides.
binaries=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")
[ -n "$binaries" ] || fail "the metadata provides no binary"
for binary in $binaries; do
    [ -x "$usr/bin/$binary" ] || fail "the metadata provides the binary '$binary', which the package does not install"
done
zcat "$usr/share/man/man6/mirabuz.6.gz" >"$work/mirabuz.6"
warnings=$(groff -ww -z -man "$work/mirabuz.6" 2>&1)
[ -z "$warnings" ] || fail "the man page: $warnings"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$usr/share/doc/mirabuz/copyright" || fail "copyright is not machine-readable"
zcat "$usr/share/doc/mirabuz/changelog.gz" | head -1 | grep -q "^mirabuz ($(dpkg-deb -f "$deb" Version))" ||
    fail "the changelog's last entry is not this version"
for size in 16 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/mirabuz.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon is not ${size}x${size}"
done
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/mirabuz.svg" || fail "no scalable icon"

start_xvfb
DISPLAY=$XVFB_DISPLAY "$usr/bin/mirabuz" &
program=$!
for _ in $(seq 100); do
    window=$(DISPLAY=$XVFB_DISPLAY xwininfo -root -tree | awk '/"Q417/ {print $1; exit}')
    if [ -n "$window" ]; then
        brightest=$(import -display "$XVFB_DISPLAY" -window "$window" png:- | convert - -format '%[fx:maxima]' info:)
        if [ "$brightest" != "0" ]; then
            echo "the installed program drew its first frame"
            class=$(DISPLAY=$XVFB_DISPLAY xprop -id "$window" WM_CLASS)
            [ "$class" = "WM_CLASS(STRING) = \"mirabuz\", \"$(sed -n 's/^StartupWMClass=//p' "$desktop")\"" ] ||
                fail "the window's class, $class, is not the desktop entry's"
            # xprop draws the icon's pictures; their headers name the sizes.
            icons=$(DISPLAY=$XVFB_DISPLAY xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
            [ "$icons" = "Icon (32 x 32) Icon (64 x 64) " ] || fail "the window's icon has pictures '$icons'"
            exit 0
        fi
    fi
    kill -0 "$program" 2>/dev/null || fail "the installed program ended"
    sleep 0.2
done
fail "no frame within 20 seconds"
