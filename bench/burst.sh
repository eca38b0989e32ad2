#!/usr/bin/env bash
# Burst throughput: 16, 1000 and 5000 characters typed by `xdotool type
# --delay 0` into each program under Xvfb, then Return. The rate at which
# xdotool sends them against the rate at which they reach the handler,
# measured until the message that holds them all is shown.
# Usage: bench/burst.sh <build dir>
source "$(dirname "$0")/../tests/e2e/lib.sh"
BUILD=$(cd "$1" && pwd)
XSHOT=$BUILD/tests/e2e/xshot

start_x
coproc SPY { exec stdbuf -oL xprop -spy -root _NET_ACTIVE_WINDOW; }
E2E_PIDS+=("$SPY_PID")

printf '| program | characters | sent by xdotool (chars/s) | reached the handler (chars/s) | ratio |\n'
printf '|---|---|---|---|---|\n'
for count in 16 1000 5000; do
    burst=$(random_text "$count" 7 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789)
    for program in cardbox cardwatch; do
        start_program "$BUILD/$program/$program"
        find_window "^$(as_pattern "${CARDBOX_TITLE%1 *}")" >/dev/null
        wait_until 10 sh -c '[ -n "$(xdotool getactivewindow 2>/dev/null)" ]'
        while read -r -t 0.3 line <&"${SPY[0]}"; do :; done
        start=$(date +%s%N)
        xdotool type --delay 0 "$burst"
        sent=$(date +%s%N)
        xdotool key Return
        read -r -t 120 line <&"${SPY[0]}" || fail "$program showed no message"
        shown=$(date +%s%N)
        [ "$(active_window_name)" = "$program" ] || fail "$program: the active window is not its message"
        awk -v p="$program" -v n="$count" -v a="$start" -v b="$sent" -v c="$shown" 'BEGIN {
            s = n / ((b - a) / 1e9); r = n / ((c - a) / 1e9); printf "| %s | %d | %.0f | %.0f | %.2f |\n", p, n, s, r, r / s }'
        kill "$LAST_PID"
        wait "$LAST_PID" 2>/dev/null || true
    done
done
