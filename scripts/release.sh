#!/usr/bin/env bash
# Makes a release of the checkout's commit in dist/: the Debian package, the
# zip for Windows users and the web edition's page, SHA256SUMS for them and
# a build record, mirabuz_<version>_<arch>.buildinfo (the commit, the date
# the release carries, and every Debian package that took part, with its
# version). Each is built from scratch in a folder of its own under
# build/dist/, dated by the commit (SOURCE_DATE_EPOCH, unless the caller sets
# it) in UTC, so that the same commit gives the same files byte for byte,
# whatever the folder, time, umask, time zone, locale, home or core count
# (scripts/test-reproducible.sh checks this).
#
#     scripts/release.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

# What the builds run: the compilers, CMake, dpkg's tools and the icon's
# renderers (the Linux and Windows builds), emscripten (the page), git, and
# fakeroot for packing.
release_packages=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" emscripten git fakeroot)
ensure_packages "${release_packages[@]}"

cd "$root"
# A release is of a commit: nothing changed or added beside it.
changes=$(git status --porcelain)
[ -z "$changes" ] || {
    echo "The checkout has changes that no commit holds; commit or remove them first:" >&2
    echo "$changes" >&2
    exit 1
}
commit=$(git rev-parse HEAD)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC
jobs=$CMAKE_BUILD_PARALLEL_LEVEL

# Packs the build folder $1 as CPack's generator $2 does, with the owner and
# modes a package's files have whoever packs it: CPack gives the zip's
# entries the packer's user and group, and the .deb's members the modes
# its files get under the umask.
pack() {
    (cd "$1" && umask 0022 && fakeroot cpack -G "$2")
}

builds="$root/build/dist"
rm -rf "$builds" "$root/dist"
mkdir -p "$builds" "$root/dist"

# step NAME COMMAND...: runs one step of the build NAME, its output kept in
# build/dist/NAME.log and shown when it fails.
step() {
    local log="$builds/$1.log"
    shift
    "$@" >>"$log" 2>&1 || {
        tail -n 40 "$log" >&2
        echo "FAILED: $* (the whole log: $log)" >&2
        exit 1
    }
}

echo "Linux: the Debian package"
linux="$builds/linux"
step linux cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_TESTS=OFF
step linux cmake --build "$linux" -j "$jobs"
step linux pack "$linux" DEB
# freeglut's tarball, fetched and checked by the Linux build, serves the others.
tarball=$(ls "$linux"/freeglut/freeglut-*.tar.gz)

echo "Windows: the zip"
windows="$builds/windows"
step windows cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_TESTS=OFF -DMIRABUZ_FREEGLUT_TARBALL="$tarball"
step windows cmake --build "$windows" -j "$jobs"
step windows pack "$windows" ZIP

echo "Web: the page"
web="$builds/web"
step web emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_FREEGLUT_TARBALL="$tarball"
step web cmake --build "$web" -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
deb="mirabuz_${version}_${architecture}.deb"
zip="mirabuz-${version}-win64.zip"
page="mirabuz-${version}.html"
install -m 644 "$linux/$deb" "$root/dist/$deb"
install -m 644 "$windows/$zip" "$root/dist/$zip"
install -m 644 "$web/mirabuz.html" "$root/dist/$page"

# Every installed package among those the builds run and what they depend
# on (Depends and Pre-Depends, any installed alternative, the packages
# that provide a virtual one), as "name (= version)".
packages_taking_part() {
    dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Version}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
        LC_ALL=C awk -F'\t' -v roots="$*" '
            function names(field, list,    items, count, i, name) {
                count = split(field, items, /[,|]/)
                for (i = 1; i <= count; i++) {
                    name = items[i]
                    sub(/^[ \t]+/, "", name)
                    sub(/[ :(\t].*$/, "", name)
                    if (name != "") list[name] = 1
                }
            }
            $1 ~ /^ii/ {
                version[$2] = $3
                split("", provided)
                names($4, provided)
                for (name in provided) providers[name] = providers[name] " " $2
                needs[$2] = $5
            }
            END {
                count = split(roots, queue, " ")
                for (at = 1; at <= count; at++) {
                    name = queue[at]
                    if (name in seen) continue
                    seen[name] = 1
                    if (name in version) {
                        taking[name] = 1
                        split("", wanted)
                        names(needs[name], wanted)
                        for (other in wanted) queue[++count] = other
                    }
                    split(providers[name], others, " ")
                    for (i in others) queue[++count] = others[i]
                }
                for (name in taking) print " " name " (= " version[name] "),"
            }' | LC_ALL=C sort | sed '$ s/,$//'
}

# The record, in the manner of Debian's .buildinfo files; it names no path,
# host, user or local time, so two builds of one commit give the same record.
buildinfo="mirabuz_${version}_${architecture}.buildinfo"
{
    echo "Format: 1.0"
    echo "Source: mirabuz"
    echo "Binary: mirabuz"
    echo "Architecture: $architecture"
    echo "Version: $version"
    echo "Git-Commit: $commit"
    echo "Date: $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
    echo "Checksums-Sha256:"
    for file in "$deb" "$zip" "$page"; do
        echo " $(sha256sum "$root/dist/$file" | cut -d' ' -f1) $(stat -c %s "$root/dist/$file") $file"
    done
    echo "Build-Origin: $(dpkg-vendor --query vendor)"
    echo "Build-Architecture: $architecture"
    echo "Environment:"
    echo " DEB_BUILD_MAINT_OPTIONS=\"hardening=+all\""
    echo " SOURCE_DATE_EPOCH=\"$SOURCE_DATE_EPOCH\""
    echo " TZ=\"UTC\""
    echo "Installed-Build-Depends:"
    packages_taking_part "${release_packages[@]}"
} >"$root/dist/$buildinfo"
chmod 644 "$root/dist/$buildinfo"

(cd "$root/dist" && sha256sum "$deb" "$zip" "$page" "$buildinfo" >SHA256SUMS && chmod 644 SHA256SUMS &&
    sha256sum --check --quiet SHA256SUMS)
echo "Made in $root/dist/ from commit $commit, dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S') UTC:"
(cd "$root/dist" && cat SHA256SUMS)
