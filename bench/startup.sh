#!/usr/bin/env bash
# Start-up time and peak memory of cardbox and cardwatch against the same
# windows built in plain Qt, under Xvfb and openbox: from exec until the
# window is mapped (its frame appears on the screen), and until the window
# manager makes it active (ready for keys), which adds the window
# manager's own time, the same on both sides; and the peak resident size
# once it is active. Beside the times, the processor time the program
# itself used until mapped (all its threads, from the scheduler's own
# count): the work it did, without the waits that make the times noisy on
# a shared machine. Runs alternate between the two programs of a pair;
# figures are medians, printed with their ratios.
# Usage: bench/startup.sh <build dir> [runs]
source "$(dirname "$0")/../tests/e2e/lib.sh"
BUILD=$(cd "$1" && pwd)
RUNS=${2:-31}
XSHOT=$BUILD/tests/e2e/xshot

start_x
# Every change of the active window, and every window mapped on the root
# (openbox maps a frame around each client), as it happens.
mkfifo "$E2E_WORK/active" "$E2E_WORK/maps"
stdbuf -oL xprop -spy -root _NET_ACTIVE_WINDOW >"$E2E_WORK/active" &
E2E_PIDS+=($!)
stdbuf -oL xev -root -event substructure >"$E2E_WORK/maps" &
E2E_PIDS+=($!)
exec {ACTIVE}<"$E2E_WORK/active" {MAPS}<"$E2E_WORK/maps"

# Nanoseconds that the process <pid> has spent on a processor so far.
cpu_time() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {print sum + 0}'
}

# Prints "<microseconds to mapped> <microseconds to active> <peak resident
# KiB> <processor microseconds to mapped>" for one start.
measure() {
    local line start mapped active pid peak cpu
    # What earlier runs left.
    while read -r -t 0.2 line <&"$ACTIVE"; do :; done
    while read -r -t 0.2 line <&"$MAPS"; do :; done
    start=$(date +%s%N)
    "$1" >/dev/null 2>&1 &
    pid=$!
    while read -r -t 20 line <&"$MAPS"; do
        case $line in MapNotify*) break ;; esac
    done
    mapped=$(date +%s%N)
    cpu=$(cpu_time "$pid")
    while read -r -t 20 line <&"$ACTIVE"; do
        case $line in *'# 0x0'* | *'not found'*) ;; *) break ;; esac
    done
    active=$(date +%s%N)
    sleep 0.3
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((mapped - start) / 1000)) $(((active - start) / 1000)) $peak $((cpu / 1000))"
}

median() {
    sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

printf '| program | to mapped (ms) | floor (ms) | ratio | to active (ms) | floor (ms) | ratio | processor to mapped (ms) | floor (ms) | ratio | peak memory (MiB) | floor (MiB) | ratio |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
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
    for column in 1 2 3 4; do
        ours_median[column]=$(cut -d' ' -f"$column" "$E2E_WORK/ours" | median)
        floor_median[column]=$(cut -d' ' -f"$column" "$E2E_WORK/floor" | median)
    done
    awk -v p="$program" -v om="${ours_median[1]}" -v fm="${floor_median[1]}" -v oa="${ours_median[2]}" -v fa="${floor_median[2]}" \
        -v op="${ours_median[3]}" -v fp="${floor_median[3]}" -v oc="${ours_median[4]}" -v fc="${floor_median[4]}" 'BEGIN {
        printf "| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |\n", p, om / 1000, fm / 1000,
            om / fm, oa / 1000, fa / 1000, oa / fa, oc / 1000, fc / 1000, oc / fc, op / 1024, fp / 1024, op / fp }'
done
