#!/usr/bin/env bash
# The scripts' virtual display (scripts/lib.sh's start_xvfb, which
# scripts/run.sh, scripts/tour.sh and the package test use): started from a
# number another process holds, in each way servers hold one, it passes over
# that number; and a display counts as served only by the process that
# listens on its abstract socket, the one clients try first.
#
#   test_display_selection.sh DISPLAY_NUMBER_HOLDER
#
# The numbers held are far above those the other tests take from 500 up, so
# that nothing beside this test can decide where the display starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
holder=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
# A check that fails, said, and the rest still run.
failures=0
failed() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

holders=()
XVFB_PID=
end_all() {
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait
}
trap end_all EXIT

# Holds the first number from $2 up that nothing holds yet, in the way $1
# (tests/support/display_number_holder.cpp); sets HELD and HOLDER.
hold() {
    local way=$1 number=$2 said status output
    for (( ; number <= 5000; number++)); do
        x_display_taken "$number" && continue
        exec {output}< <(exec "$holder" "$way" "$number" 2>&1)
        HOLDER=$!
        said=
        read -r said <&"$output" || true
        if [ "$said" = "holding :$number" ]; then
            HELD=$number
            holders+=("$HOLDER")
            return 0
        fi
        status=0
        wait "$HOLDER" || status=$?
        [ "$status" -eq 2 ] || fail "display_number_holder $way $number ended with status $status: $said"
    done
    fail "no number from $2 to 5000 for display_number_holder $way"
}

release() {
    kill "$1"
    wait "$1" || true
}

stop_xvfb() {
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

cases=(
    "lock-file:a lock file naming a running server"
    "foreign-lock-file:a lock file naming a server in another process namespace"
    "socket-file:a socket file of another process"
    "container-socket:a socket file of a process in a network namespace of its own"
    "abstract-socket:an abstract socket of another process"
    "chroot-socket:a socket file of a process in a chroot"
)
for case in "${cases[@]}"; do
    way=${case%%:*} what=${case#*:}
    hold "$way" 4500
    x_display_taken "$HELD" || failed ":$HELD, held by $what, does not count as taken"
    start_xvfb "$HELD"
    if [ "${XVFB_DISPLAY#:}" -gt "$HELD" ]; then
        echo "start_xvfb from :$HELD passed over it, held by $what, to $XVFB_DISPLAY"
    else
        failed "start_xvfb from :$HELD took $XVFB_DISPLAY, which $what holds"
    fi
    x_display_served_by "$XVFB_PID" "${XVFB_DISPLAY#:}" || failed "$XVFB_DISPLAY is not served by its own Xvfb"
    stop_xvfb
    release "$HOLDER"
done

start_xvfb
served=${XVFB_DISPLAY#:}
hold abstract-socket 4500
x_display_served_by "$XVFB_PID" "$served" || failed "$XVFB_DISPLAY does not count as served by its own Xvfb"
! x_display_served_by "$$" "$served" || failed "$XVFB_DISPLAY counts as served by the test, which does not listen on it"
! x_display_served_by "$XVFB_PID" "$HELD" ||
    failed "the Xvfb of $XVFB_DISPLAY counts as serving :$HELD, whose abstract socket another process listens on"
x_display_served_by "$HOLDER" "$HELD" || failed ":$HELD does not count as served by the process that listens on it"
echo "checked that $XVFB_DISPLAY and :$HELD count as served each by the process that listens on its abstract socket"

[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "PASSED scripts.display_selection"
