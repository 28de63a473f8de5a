#!/usr/bin/env bash
# Downloads and unpacks a Debian source package from the archive this machine
# already installs its binary packages from: usage `debian-source.sh PACKAGE DIR`.
# Prints the unpacked source folder.
#
# apt gets its own state in DIR/apt, with deb-src entries derived from the
# system's sources, so the system's apt set-up stays as it is. apt checks
# every file against the hashes of the archive's signed index, and
# dpkg-source checks them again against the package's .dsc.
set -euo pipefail
package=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
state="$dir/apt"
rm -rf "$state"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d"

# The same archives, for sources: deb822 files get "Types: deb-src", one-line
# entries "deb-src" in place of "deb".
shopt -s nullglob
for file in /etc/apt/sources.list.d/*.sources; do
    sed -E 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$file" >"$state/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$state/sources.list.d/derived.list"
done

cat >"$state/apt.conf" <<EOF
Dir::State "$state";
Dir::State::Lists "$state/lists";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$state/cache";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$state/sources.list.d";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG="$state/apt.conf"

# An archive without sources only costs its index; the download below says
# whether the package was found.
apt-get update -qq >&2 || echo "debian-source.sh: some source indexes could not be fetched" >&2
mkdir -p "$dir/download"
(cd "$dir/download" && apt-get source --download-only -qq "$package" >&2)
dsc=$(ls "$dir"/download/*.dsc)
rm -rf "$dir/unpacked"
dpkg-source -x "$dsc" "$dir/unpacked" >&2 ||
    { echo "debian-source.sh: cannot unpack $dsc" >&2; exit 1; }
echo "$dir/unpacked"
