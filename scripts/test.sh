#!/usr/bin/env bash
# Builds Mirabuz and runs every test: unit tests (plain and with
# AddressSanitizer and UndefinedBehaviorSanitizer), render tests, end-to-end
# tests and the checks on the code. Each test that needs X starts its own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"

build_tests
cd "$BUILD"
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 900
