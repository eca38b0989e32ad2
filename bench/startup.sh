#!/usr/bin/env bash
# Start-up time and peak memory of cardbox and cardwatch against the same
# windows built in plain Qt, under Xvfb and openbox: from exec until the
# window is mapped (its frame appears on the screen), and until the window
# manager makes it active (ready for keys), which adds the window
# manager's own time, the same on both sides; and the peak resident size
# once it is active. Beside the times, the processor time the program
# itself used until mapped (all its threads, from the scheduler's own
# count): the work it did, without the waits.
#
# On a shared machine the times of single starts move by more than the
# difference looked for, and slowly, so the runs come in pairs, one start
# of each program, in alternating order (ABBA), and every figure is the
# median of the pairs' ratios, with the range that holds the true median
# with 95 % confidence. The measured programs run on one processor, the X
# server, the window manager and this script on the other, so that they
# do not take turns on the same one. Medians of the times themselves are
# given beside the ratios.
#
# The programs remember the frame the window manager drew around their
# window, and a start after the first maps the window at its final size at
# once; FORGET_FRAMES=1 measures first starts instead.
# Usage: [FORGET_FRAMES=1] bench/startup.sh <build dir> [pairs]
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/pairs.sh"
BUILD=$(cd "$1" && pwd)
PAIRS=${2:-201}
XSHOT=$BUILD/tests/e2e/xshot
# The last processor for the programs, the others for everything else.
PROGRAM_CPU=$(($(nproc) - 1))
OTHER_CPUS=0-$((PROGRAM_CPU > 0 ? PROGRAM_CPU - 1 : 0))

taskset -pc "$OTHER_CPUS" $$ >/dev/null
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
    while read -r -t 0.1 line <&"$ACTIVE"; do :; done
    while read -r -t 0.1 line <&"$MAPS"; do :; done
    # FORGET_FRAMES=1: every start is a first start, with no window frame
    # remembered from the one before.
    [ -z "${FORGET_FRAMES:-}" ] || rm -rf "$XDG_CACHE_HOME"
    # Microseconds since the epoch, read without starting a process.
    start=${EPOCHREALTIME/[.,]/}
    taskset -c "$PROGRAM_CPU" "$1" >/dev/null 2>&1 &
    pid=$!
    while read -r -t 20 line <&"$MAPS"; do
        case $line in MapNotify*) break ;; esac
    done
    mapped=${EPOCHREALTIME/[.,]/}
    cpu=$(cpu_time "$pid")
    while read -r -t 20 line <&"$ACTIVE"; do
        case $line in *'# 0x0'* | *'not found'*) ;; *) break ;; esac
    done
    active=${EPOCHREALTIME/[.,]/}
    sleep 0.3
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$((mapped - start)) $((active - start)) $peak $((cpu / 1000))"
}

printf '| program | pairs | to mapped, ms (floor) | ratio [95 %% range] | to active, ms (floor) | ratio [95 %% range] '
printf '| processor to mapped, ms (floor) | ratio [95 %% range] | peak memory, MiB (floor) | ratio |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for program in cardbox cardwatch; do
    ours="$BUILD/$program/$program"
    floor="$BUILD/bench/bare_$program"
    measure "$ours" >/dev/null # warm the caches for both
    measure "$floor" >/dev/null
    : >"$E2E_WORK/pairs"
    for ((i = 0; i < PAIRS; i++)); do
        if ((i % 2 == 0)); then
            a=$(measure "$ours") && b=$(measure "$floor")
        else
            b=$(measure "$floor") && a=$(measure "$ours")
        fi
        echo "$a $b" >>"$E2E_WORK/pairs"
    done
    row="| $program | $PAIRS"
    for column in 1 2 4 3; do
        read -r om fm ratio low high < <(awk -v c="$column" '{print $c, $(c + 4)}' "$E2E_WORK/pairs" | pair_figures)
        scale=1000
        ((column == 3)) && scale=1024
        row+=$(awk -v om="$om" -v fm="$fm" -v s="$scale" -v r="$ratio" -v l="$low" -v h="$high" -v c="$column" 'BEGIN {
            printf " | %.1f (%.1f) | %.2f", om / s, fm / s, r
            if (c != 3) printf " [%.2f, %.2f]", l, h }')
    done
    echo "$row |"
done
