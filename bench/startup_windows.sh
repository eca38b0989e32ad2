#!/usr/bin/env bash
# Start-up time of cardbox.exe under Wine against the same window in plain
# Win32 (bench/windows/bare_cardbox.cpp), in Xvfb with openbox: from exec
# until the window is mapped. The prefix is made once and its server kept
# running (wineserver -p), as on a desktop where Wine is in use; the first
# start of each program warms the caches. The starts come in pairs, one of
# each program, in alternating order, and the figures are the medians of
# the times and of the pairs' ratios, with the range that holds the true
# median ratio with 95 % confidence; beside them, each .exe's size.
# Usage: bench/startup_windows.sh <Windows build folder> [pairs]
. "$(dirname "$0")/../tests/windows/winelib.sh"
. "$(dirname "$0")/pairs.sh"
PAIRS=${2:-31}
BARE=$WINDOWS_BUILD/bench/windows/bare_cardbox.exe

start_x
make_prefix
wineserver -p
mkfifo "$E2E_WORK/maps"
stdbuf -oL xev -root -event substructure >"$E2E_WORK/maps" &
E2E_PIDS+=($!)
exec {MAPS}<"$E2E_WORK/maps"

# Prints the microseconds from exec until Program's window is mapped.
measure() {
    local line start mapped pid
    while read -r -t 0.1 line <&"$MAPS"; do :; done
    start=${EPOCHREALTIME/[.,]/}
    wine "$1" >/dev/null 2>&1 &
    pid=$!
    while read -r -t 20 line <&"$MAPS"; do
        case $line in MapNotify*) break ;; esac
    done
    mapped=${EPOCHREALTIME/[.,]/}
    sleep 0.2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$((mapped - start))"
}

measure "$CARDBOX_EXE" >/dev/null
measure "$BARE" >/dev/null
: >"$E2E_WORK/pairs"
for ((i = 0; i < PAIRS; i++)); do
    if ((i % 2 == 0)); then
        a=$(measure "$CARDBOX_EXE") && b=$(measure "$BARE")
    else
        b=$(measure "$BARE") && a=$(measure "$CARDBOX_EXE")
    fi
    echo "$a $b" >>"$E2E_WORK/pairs"
done
read -r ours floor ratio low high < <(pair_figures <"$E2E_WORK/pairs")
echo "| program | pairs | to mapped, ms (floor) | ratio [95 % range] |"
echo "|---|---|---|---|"
awk -v o="$ours" -v f="$floor" -v r="$ratio" -v l="$low" -v h="$high" -v n="$PAIRS" \
    'BEGIN {printf "| cardbox.exe | %d | %.1f (%.1f) | %.3f [%.3f, %.3f] |\n", n, o / 1000, f / 1000, r, l, h}'
echo
for exe in "$CARDBOX_EXE" "$CARDWATCH_EXE" "$BARE"; do
    printf '%s: %s bytes\n' "$(basename "$exe")" "$(stat -c %s "$exe")"
done
