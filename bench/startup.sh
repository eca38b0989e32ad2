#!/usr/bin/env bash
# Start-up time and peak memory of cardbox and cardwatch against the same
# windows built in plain Qt, under Xvfb and openbox: from exec until the
# window manager makes the window active (mapped and ready for keys), and
# the peak resident size once it is. Runs alternate between the two
# programs of a pair; figures are medians, printed with their ratios.
# Usage: bench/startup.sh <build dir> [runs]
source "$(dirname "$0")/../tests/e2e/lib.sh"
BUILD=$(cd "$1" && pwd)
RUNS=${2:-15}
XSHOT=$BUILD/tests/e2e/xshot

start_x
# Every change of the active window, as it happens.
coproc SPY { exec stdbuf -oL xprop -spy -root _NET_ACTIVE_WINDOW; }
E2E_PIDS+=("$SPY_PID")

# Prints "<microseconds to active> <peak resident KiB>" for one start.
measure() {
    local line start end pid peak
    while read -r -t 0.2 line <&"${SPY[0]}"; do :; done # what earlier runs left
    start=$(date +%s%N)
    "$1" >/dev/null 2>&1 &
    pid=$!
    while read -r -t 20 line <&"${SPY[0]}"; do
        case $line in *'# 0x0'* | *'not found'*) ;; *) break ;; esac
    done
    end=$(date +%s%N)
    sleep 0.3
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000)) $peak"
}

median() {
    sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

printf '| program | start-up (ms) | floor (ms) | ratio | peak memory (MiB) | floor (MiB) | ratio |\n'
printf '|---|---|---|---|---|---|---|\n'
for program in cardbox cardwatch; do
    ours="$BUILD/$program/$program"
    floor="$BUILD/bench/bare_$program"
    measure "$ours" >/dev/null # warm the caches for both
    measure "$floor" >/dev/null
    : >"$E2E_WORK/ours" && : >"$E2E_WORK/floor"
    for ((i = 0; i < RUNS; i++)); do
        measure "$ours" >>"$E2E_WORK/ours"
        measure "$floor" >>"$E2E_WORK/floor"
    done
    ours_time=$(cut -d' ' -f1 "$E2E_WORK/ours" | median)
    floor_time=$(cut -d' ' -f1 "$E2E_WORK/floor" | median)
    ours_peak=$(cut -d' ' -f2 "$E2E_WORK/ours" | median)
    floor_peak=$(cut -d' ' -f2 "$E2E_WORK/floor" | median)
    awk -v p="$program" -v ot="$ours_time" -v ft="$floor_time" -v om="$ours_peak" -v fm="$floor_peak" 'BEGIN {
        printf "| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |\n", p, ot / 1000, ft / 1000, ot / ft, om / 1024, fm / 1024, om / fm }'
done
