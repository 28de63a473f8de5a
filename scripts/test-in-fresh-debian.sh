#!/usr/bin/env bash
# Runs the README's two commands as a new user would on another Debian
# release: makes a fresh root of RELEASE (default trixie, Debian 13) with
# mmdebstrap from the Debian archive this machine's apt uses, clones this
# repository's committed HEAD into it (under ~/src, a usual place for a
# checkout, whose name the checks must not take for our own src/), and
# inside it (entered with chroot)
# runs scripts/test.sh, then scripts/run.sh and scripts/web.sh without a
# display and checks the screenshots they save. Nothing is kept between runs
# but the logs and the screenshots, in build/debian-RELEASE/.
#
#     scripts/test-in-fresh-debian.sh [RELEASE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"
release=${1:-trixie}
ensure_root "$@"

ensure_packages mmdebstrap git imagemagick
out="$root/build/debian-$release"
fresh="$out/root"
rm -rf "$out"
mkdir -p "$out"

# The first Debian archive apt uses here (one-line or deb822 sources).
shopt -s nullglob
sources=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
shopt -u nullglob
mirror=$(cat "${sources[@]}" 2>/dev/null |
    sed -nE 's%^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?(https?://[^[:space:]]+/debian)/?[[:space:]].*%\2%p; s%^URIs:.*(https?://[^[:space:]]+/debian)/?([[:space:]].*)?$%\1%p' |
    head -n 1 || true)
[ -n "$mirror" ] || {
    echo "No Debian archive in apt's configuration (/etc/apt/sources.list, /etc/apt/sources.list.d/): a fresh" \
        "Debian root is made from the archive this machine's apt uses." >&2
    exit 1
}

cleanup() {
    # Whatever still runs inside (an X server, Wine's server) holds mounts.
    for process in /proc/[0-9]*; do
        if [ "$(readlink "$process/root" 2>/dev/null)" = "$fresh" ]; then kill -9 "${process#/proc/}" 2>/dev/null || true; fi
    done
    sleep 1
    for mount in dev/pts dev proc sys; do
        if mountpoint -q "$fresh/$mount"; then umount -R "$fresh/$mount" || true; fi
    done
    # Never into what is still mounted there: the machine's own /dev.
    rm -rf --one-file-system "$fresh" || echo "Left $fresh: something is still mounted in it" >&2
}
trap cleanup EXIT

started=$SECONDS
echo "Making a fresh Debian $release root from $mirror"
mmdebstrap --quiet --variant=minbase --include=git,ca-certificates,sudo "$release" "$fresh" \
    "deb $mirror $release main" >"$out/mmdebstrap.log" 2>&1 || { cat "$out/mmdebstrap.log"; exit 1; }
for mount in proc sys dev; do
    mount --rbind "/$mount" "$fresh/$mount"
    mount --make-rslave "$fresh/$mount"
done
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
# The root trusts what this machine's administrator added to its trust store
# (a company's or a proxy's authority, without which npm's TLS to its
# registry fails here) and nothing else beyond Debian's own.
shopt -s nullglob
local_authorities=(/usr/local/share/ca-certificates/*.crt)
shopt -u nullglob
if [ "${#local_authorities[@]}" -gt 0 ]; then
    cp "${local_authorities[@]}" "$fresh/usr/local/share/ca-certificates/"
    chroot "$fresh" update-ca-certificates >"$out/update-ca-certificates.log" 2>&1 ||
        { cat "$out/update-ca-certificates.log"; exit 1; }
fi
checkout=/root/src/mirabuz
git clone --quiet --no-local "$root" "$fresh$checkout"
echo "Root made in $((SECONDS - started)) s; the test command in it:"

# Inside, with the caller's job count and tests at a time.
inside() {
    chroot "$fresh" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL" ${CTEST_PARALLEL_LEVEL:+CTEST_PARALLEL_LEVEL="$CTEST_PARALLEL_LEVEL"} \
        bash -c "cd $checkout && $1"
}
status=0
inside scripts/test.sh >"$out/test.log" 2>&1 || status=$?
tail -n 8 "$out/test.log"
[ "$status" -eq 0 ] || { echo "FAIL: scripts/test.sh on Debian $release (whole log: $out/test.log)"; exit 1; }
# The versions the web edition was built and tested with there.
echo "Debian $release's web edition packages:"
inside "dpkg-query -W -f='  \${Package} \${Version}\n' emscripten chromium firefox-esr gir1.2-webkit2-4.1"

# A script a user runs without a display: it must save a screenshot of the
# scene and say where.
screenshot_of() {
    local script=$1 name=$2 shot
    inside "env -u DISPLAY scripts/$script" >"$out/$name.log" 2>&1 || {
        cat "$out/$name.log"
        echo "FAIL: scripts/$script without a display on Debian $release"
        exit 1
    }
    shot=$(sed -n 's/^Screenshot saved to //p' "$out/$name.log")
    if [ -z "$shot" ] || ! cp "$fresh$shot" "$out/$name-screenshot.png"; then
        cat "$out/$name.log"
        echo "FAIL: scripts/$script saved no screenshot"
        exit 1
    fi
    check_screenshot "$out/$name-screenshot.png" || { echo "FAIL: scripts/$script saved no picture of the scene"; exit 1; }
}
screenshot_of run.sh run
# The web edition as its users get it: the page built with this release's
# emscripten and shown by its Chromium.
screenshot_of web.sh web
echo "Debian $release: the test command, scripts/run.sh and scripts/web.sh passed in $((SECONDS - started)) s"
