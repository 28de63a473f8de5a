# Shared by the scripts: installs the Debian packages that are missing.
# shellcheck shell=bash

# Build and run: compiler, CMake, patch for freeglut's fixes, dpkg-dev for
# the .deb, GL/GLU, X11 with the extensions freeglut uses, GTK and a font for
# the message, and rsvg-convert and ImageMagick to render the icon.
BUILD_PACKAGES=(g++ make cmake pkg-config dpkg-dev patch libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
                libx11-dev libxi-dev libxrandr-dev libxxf86vm-dev libgtk-3-dev fonts-dejavu-core librsvg2-bin
                imagemagick)
# Running without a screen: a virtual X server and a screenshot tool.
VIRTUAL_DISPLAY_PACKAGES=(xvfb imagemagick)
# The Windows build: CMake, patch for freeglut's fixes, the MinGW-w64
# cross-compiler, and the icon's renderers.
WINDOWS_PACKAGES=(cmake make patch g++-mingw-w64-x86-64 librsvg2-bin imagemagick)
# Tests: GoogleTest, XTest for real input, a window manager (openbox), the
# static analysers, Wine to run the Windows build, and the checkers of the
# package (the sanitizer runtimes come with g++).
TEST_PACKAGES=(libgtest-dev libxtst-dev x11-utils openbox clang-tidy cppcheck clang-format "${WINDOWS_PACKAGES[@]}"
               wine wine64 lintian desktop-file-utils appstream groff-base file)

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Starts Xvfb on a free display; sets XVFB_PID and XVFB_DISPLAY.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 20 number <"$fifo"
    rm -f "$fifo"
    XVFB_DISPLAY=":$number"
}

# Installs what the program needs and builds it in build/release; sets
# BUILD. The author set in that folder's cache stays.
build_release() {
    ensure_packages "${BUILD_PACKAGES[@]}" "$@"
    BUILD="$root/build/release"
    cmake -S "$root" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMIRABUZ_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" --target mirabuz
}

# Installs everything the tests need and builds them in build/test, or only
# the targets given; sets BUILD.
build_tests() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${VIRTUAL_DISPLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    BUILD="$root/build/test"
    cmake -S "$root" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    cmake --build "$BUILD" -j "$(nproc)" "${targets[@]}"
}
