#!/usr/bin/env bash
# Where no window can open, the program says why in one line and exits 1:
# never Qt's abort and a core dump. Each case runs the real program in an
# environment of its own.
# Usage: no_window.sh <program>
set -uo pipefail
program=$1
name=$(basename "$program")
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failures=0

# check <case> <expected line> <environment assignments>...
check() {
    local case=$1 expected=$2 stderr status
    shift 2
    stderr=$(env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" "$@" "$program" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 1 ] || [ "$stderr" != "$name: $expected" ]; then
        printf 'FAIL: %s: exit status %s (1 expected), it said:\n%s\ninstead of:\n%s\n' \
            "$case" "$status" "$stderr" "$name: $expected" >&2
        failures=$((failures + 1))
    fi
}

check "dead DISPLAY" "cannot open a window: the X display :97 cannot be opened" DISPLAY=:97
check "WAYLAND_DISPLAY with no compositor" \
    "cannot open a window: no Wayland compositor answers at $runtime/wayland-97" WAYLAND_DISPLAY=wayland-97
check "both dead" \
    "cannot open a window: the X display :97 cannot be opened, and no Wayland compositor answers at $runtime/wayland-97" \
    DISPLAY=:97 WAYLAND_DISPLAY=wayland-97
check "forced xcb, dead DISPLAY" "QT_QPA_PLATFORM=xcb cannot start: the X display :97 cannot be opened" \
    QT_QPA_PLATFORM=xcb DISPLAY=:97
check "forced wayland, no compositor" \
    "QT_QPA_PLATFORM=wayland cannot start: no Wayland compositor answers at $runtime/wayland-97" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-97
check "no session at all" "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"
[ "$failures" -eq 0 ]
