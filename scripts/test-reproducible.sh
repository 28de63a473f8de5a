#!/usr/bin/env bash
# Makes the release (scripts/release.sh) twice from the repository's
# committed HEAD, as two independent builders would, and compares the two
# dist/ folders with diffoscope: they must be the same byte for byte, the
# .deb, the zip, the page, SHA256SUMS and the build record alike. The second
# build differs from the first in everything that must not reach the files:
#
#                  first                      second (after the first)
#   folder         WORK/a/mirabuz             WORK/builder-two/src/release-2
#   user           root                       nobody, in a home of its own
#   host name      this machine's             another (a UTS namespace)
#   umask          0022                       0002
#   time zone      UTC+14                     UTC-10
#   locale         C.UTF-8                    cs_CZ.UTF-8 (generated if missing)
#   cores, jobs    N (CMAKE_BUILD_PARALLEL_LEVEL, else all)   N/2 (taskset)
#
# Both are on this machine, so they share its packages: the build record
# names them, and another machine with other versions may build other
# files. Needs root (the locale, the user, the host name); takes about two
# of the release's own times. WORK is a temporary folder, removed at the
# end; the two logs and, where they differ, diffoscope's report stay in
# build/reproducible/.
#
#     scripts/test-reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"
ensure_root "$@"

ensure_packages git diffoscope-minimal locales util-linux
out="$root/build/reproducible"
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! locale -a | grep -qx 'cs_CZ.utf8'; then
    echo "Generating the locale cs_CZ.UTF-8"
    localedef -i cs_CZ -c -f UTF-8 -A /usr/share/locale/locale.alias cs_CZ.UTF-8
fi

jobs=$CMAKE_BUILD_PARALLEL_LEVEL
half=$(((jobs + 1) / 2))
# The first CPUs this process may run on, as many as half the jobs.
cpus=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ last = ($2 == "" ? $1 : $2); for (cpu = $1; cpu <= last; cpu++) print cpu }' |
    head -n "$half" | paste -sd, -)

# release NAME CHECKOUT UMASK OWNER WHAT COMMAND...: clones HEAD into
# CHECKOUT under UMASK, hands the clone to OWNER and makes the release there
# under UMASK, through COMMAND (the builder's user, environment, ...), which
# WHAT describes.
release() {
    local name=$1 checkout=$2 mask=$3 owner=$4 what=$5
    shift 5
    local started=$SECONDS
    (umask "$mask" && git clone --quiet --no-local "$root" "$checkout")
    chown -R "$owner" "$checkout"
    echo "$name release: in $checkout, umask $mask, $what"
    "$@" sh -c "umask $mask && cd '$checkout' && exec scripts/release.sh" >"$out/$name.log" 2>&1 ||
        { tail -n 30 "$out/$name.log"; fail "the $name release (whole log: $out/$name.log)"; }
    echo "$name: made in $((SECONDS - started)) s"
}

mkdir -p "$work/a" "$work/home-a"
release first "$work/a/mirabuz" 0022 root:root "as root, TZ UTC+14, C.UTF-8, $jobs jobs" \
    env -i PATH="$PATH" HOME="$work/home-a" USER=root LOGNAME=root TZ='<+14>-14' LC_ALL=C.UTF-8 \
    CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

# The second builder: its own user, home, folders, host name and half the
# CPUs, its job count left to the script (one per CPU it has).
owner="$(id -u nobody):$(id -g nobody)"
mkdir -p "$work/builder-two/src" "$work/home-b"
chown "$owner" "$work/builder-two/src" "$work/home-b"
release second "$work/builder-two/src/release-2" 0002 "$owner" \
    "as nobody on host another-builder, TZ UTC-10, cs_CZ.UTF-8, CPUs $cpus" \
    unshare --uts sh -c 'hostname another-builder && exec "$@"' sh \
    taskset -c "$cpus" setpriv --reuid="${owner%:*}" --regid="${owner#*:}" --clear-groups \
    env -i PATH="$PATH" HOME="$work/home-b" USER=nobody LOGNAME=nobody TZ='<-10>+10' LC_ALL=cs_CZ.UTF-8

first="$work/a/mirabuz/dist"
second="$work/builder-two/src/release-2/dist"
for dist in "$first" "$second"; do
    (cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not hold in $dist"
done
for dist in "$first" "$second"; do
    echo "SHA256SUMS in $dist:"
    sed 's/^/  /' "$dist/SHA256SUMS"
done
if ! diffoscope --text "$out/diffoscope.txt" --exclude-directory-metadata=recursive "$first" "$second" >/dev/null; then
    head -n 60 "$out/diffoscope.txt"
    fail "the two releases differ (diffoscope's whole report: $out/diffoscope.txt)"
fi
echo "diffoscope: the two dist/ folders are identical"

# The build record names the commit, its date, and the packages as dpkg
# has them.
record=$(ls "$first"/*.buildinfo)
commit=$(git -C "$root" rev-parse HEAD)
grep -qx "Git-Commit: $commit" "$record" || fail "the build record does not name commit $commit"
grep -qx "Date: $(date -u -R -d "@$(git -C "$root" log -1 --format=%ct)")" "$record" ||
    fail "the build record does not carry the commit's date"
for package in g++ cmake dpkg-dev g++-mingw-w64-x86-64 emscripten libgtk-3-dev libc6; do
    line=" $package (= $(dpkg-query -W -f='${Version}' "$package")),"
    grep -qxF "$line" "$record" || grep -qxF "${line%,}" "$record" || fail "the build record lacks '$line'"
done
echo "the build record names commit $commit, its date and the packages' versions"
echo "PASSED: the release is reproducible"
