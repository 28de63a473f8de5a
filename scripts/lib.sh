# Shared by the scripts: installs the Debian packages that are missing.
# shellcheck shell=bash

# Build and run: compiler, CMake, patch for freeglut's fixes, dpkg-dev for
# the .deb, GL/GLU, X11 with the extensions freeglut uses, GTK and a font for
# the message, and rsvg-convert and ImageMagick to render the icon.
BUILD_PACKAGES=(g++ make cmake pkg-config dpkg-dev patch libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
                libx11-dev libxi-dev libxrandr-dev libxxf86vm-dev libgtk-3-dev fonts-dejavu-core librsvg2-bin
                imagemagick)
# Running without a screen: a virtual X server, a client to check that it
# answers (xdpyinfo), and a screenshot tool.
VIRTUAL_DISPLAY_PACKAGES=(xvfb x11-utils imagemagick)
# The Windows build: CMake, patch for freeglut's fixes, the MinGW-w64
# cross-compiler, and the icon's renderers.
WINDOWS_PACKAGES=(cmake make patch g++-mingw-w64-x86-64 librsvg2-bin imagemagick)
# The web edition: emscripten to build it; Chromium to show it without a
# display, for the tests and for the benchmark (driven from Python), with a
# font that has every Czech letter for its menu and message.
WEB_PACKAGES=(emscripten chromium fonts-dejavu-core python3)
# The other two browser engines the web tests and the benchmark drive, on a
# virtual display: Firefox ESR, and WebKitGTK (Safari's engine) through
# GObject introspection from Python; XTest sends it real X input.
WEB_ENGINE_PACKAGES=(firefox-esr gir1.2-webkit2-4.1 python3-gi libxtst6)
# The web's own checkers, html-validate and axe-core (the tests), and
# Lighthouse (the benchmark), from npm, run by Debian's Node.js: installed
# where there is no npm yet (a Node.js installed from elsewhere brings its
# own npm, which Debian's would replace).
NODE_PACKAGES=(nodejs npm)
# Tests: GoogleTest; XTest for real input, DAMAGE to count frames and Xau
# for a display that admits only its cookie; two window managers (openbox,
# metacity); D-Bus's X11 autolaunch and the screen reader's bus, which GTK
# starts where there is no session bus; the static analysers; Wine to run the
# Windows build and icoutils to read its resources; the web edition's build
# and its three browsers; the checkers of the package, hardening-check (in
# devscripts) among them (the sanitizer runtimes come with g++); and Python
# for the check of the docs' links.
TEST_PACKAGES=(libgtest-dev libxtst-dev libxdamage-dev libxau-dev x11-utils openbox metacity dbus-x11 at-spi2-core
               clang-tidy cppcheck clang-format "${WINDOWS_PACKAGES[@]}" wine wine64 icoutils "${WEB_PACKAGES[@]}"
               "${WEB_ENGINE_PACKAGES[@]}"
               lintian devscripts desktop-file-utils appstream groff-base file python3)

# The builds' job count: the caller's CMAKE_BUILD_PARALLEL_LEVEL, or one job
# per core; exported, so that the builds CMake runs itself take it too
# (freeglut's, while CMake configures, and the tests' Windows and web ones).
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Seconds to wait for another package manager (unattended-upgrades, a
# software centre) to let go of apt's and dpkg's locks.
APT_LOCK_PATIENCE=${APT_LOCK_PATIENCE:-600}

# apt-get with the given arguments, as root, waiting while another package
# manager holds the locks: apt-get install could wait by itself, but
# apt-get update gives up at once.
apt_get() {
    local sudo=() output status waited=0
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    while true; do
        status=0
        output=$("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" 2>&1) || status=$?
        if [ "$status" -ne 0 ] && grep -q "Could not get lock" <<<"$output" && [ "$waited" -lt "$APT_LOCK_PATIENCE" ]; then
            [ "$waited" -eq 0 ] && echo "Waiting up to $APT_LOCK_PATIENCE s for another package manager to finish:" \
                "$(grep -m1 "Could not get lock" <<<"$output" | sed 's/^E: //')"
            sleep 5
            waited=$((waited + 5))
            continue
        fi
        [ "$status" -eq 0 ] || printf '%s\n' "$output" >&2
        return "$status"
    done
}

# Runs the calling script again as root, where it is not yet, with the
# caller's job counts: sudo leaves them behind with the rest of the
# environment.
ensure_root() {
    [ "$(id -u)" -eq 0 ] && return 0
    exec sudo -- env CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL" \
        ${CTEST_PARALLEL_LEVEL:+CTEST_PARALLEL_LEVEL="$CTEST_PARALLEL_LEVEL"} "$0" "$@"
}

ensure_npm() {
    command -v node >/dev/null && command -v npm >/dev/null && return 0
    ensure_packages "${NODE_PACKAGES[@]}"
}

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
}

# Whether another X server has display $1, in any of the ways servers claim
# one: the lock file of a server started on a fixed number, its socket in
# /tmp/.X11-unix, or a socket of that name anywhere in this network
# namespace (/proc/net/unix lists the abstract one, which clients try first,
# and those of servers in a chroot with a /tmp of its own).
x_display_taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] || grep -q "/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Whether process $1 listens on display $2's abstract socket, the one
# clients try first: then they reach that process and no other server.
x_display_served_by() {
    local inode file
    inode=$(awk -v name="@/tmp/.X11-unix/X$2" '$8 == name && $4 == "00010000" {print $7}' /proc/net/unix)
    [ -n "$inode" ] || return 1
    for file in "/proc/$1/fd"/*; do
        [ "$(readlink "$file")" = "socket:[$inode]" ] && return 0
    done
    return 1
}

# Starts Xvfb on a display of its own, the first free number from $1 up
# (500, above the usual ones, if not given), its screen $2 (WIDTHxHEIGHT,
# 1280x1024 if not given); sets XVFB_PID and XVFB_DISPLAY.
# Xvfb -displayfd would pick a number itself, but writes no lock file, so
# sessions that choose a number by lock files take it too, and it goes by
# the abstract socket alone, which a server in a chroot may have just given
# up: clients then reach another session's server. So the number is one
# that nobody has claimed, the server is started on it (writing its lock
# file), and it counts as started once it serves that number and a client
# has connected to it. A server that finds its number
# taken after all (its lock file or socket there first) ends, and the next
# number is tried.
start_xvfb() {
    command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; return 1; }
    command -v xdpyinfo >/dev/null || { echo "xdpyinfo is missing (Debian package x11-utils)" >&2; return 1; }
    local first=${1:-500} screen=${2:-1280x1024} number log
    log=$(mktemp)
    for ((number = first; number <= 5000; number++)); do
        x_display_taken "$number" && continue
        Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$log" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 100); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if x_display_served_by "$XVFB_PID" "$number"; then
                if xdpyinfo -display ":$number" >/dev/null 2>&1; then
                    XVFB_DISPLAY=":$number"
                    rm -f "$log"
                    return 0
                fi
            fi
            sleep 0.2
        done
        if kill -0 "$XVFB_PID" 2>/dev/null; then
            kill "$XVFB_PID"
            echo "Xvfb :$number runs, but no client could connect to it within 20 seconds: $(cat "$log")" >&2
            rm -f "$log"
            return 1
        fi
        wait "$XVFB_PID" || true
        grep -qE "already (active|running)" "$log" || {
            echo "Xvfb :$number ended at start: $(cat "$log")" >&2
            rm -f "$log"
            return 1
        }
    done
    rm -f "$log"
    echo "No free X display number from $first to 5000" >&2
    return 1
}

# Whether the picture $1 shows the scene rather than an empty or black
# window: the square's colours fill much of it.
check_screenshot() {
    local colours
    colours=$(convert "$1" -format '%k' info:) || return 1
    [ "$colours" -gt 1000 ] || { echo "the screenshot $1 has only $colours colours" >&2; return 1; }
    echo "the screenshot $1 has $colours colours"
}

# Installs what the program needs and builds it in build/release; sets
# BUILD. The author set in that folder's cache stays.
build_release() {
    ensure_packages "${BUILD_PACKAGES[@]}" "$@"
    BUILD="$root/build/release"
    cmake -S "$root" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target mirabuz
}

# Installs everything the tests need and builds them in build/test, or only
# the targets given; sets BUILD.
build_tests() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${VIRTUAL_DISPLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    ensure_npm
    BUILD="$root/build/test"
    cmake -S "$root" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    cmake --build "$BUILD" -j "$CMAKE_BUILD_PARALLEL_LEVEL" "${targets[@]}"
}
