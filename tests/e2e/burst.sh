#!/usr/bin/env bash
# A reader's burst: 5000 letters and digits typed by xdotool with no delay,
# then Return, into each program. The message (read back through Ctrl+C)
# must hold every character, in order.
# Usage: burst.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
XSHOT=$3

burst=$(awk 'BEGIN { srand(5000); s = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
                     for (i = 0; i < 5000; i++) printf "%s", substr(s, int(rand() * 62) + 1, 1) }')
[ "${#burst}" -eq 5000 ] || fail "the burst has ${#burst} characters"

start_x
for program in "$1" "$2"; do
    name=$(basename "$program")
    prefix=$([ "$name" = cardbox ] && echo UID || echo Input)
    start_program "$program"
    find_window '^RFID Keyboard Input Demo' >/dev/null
    wait_until 10 sh -c '[ -n "$(xdotool getactivewindow 2>/dev/null)" ]'
    check_burst "$name" "$prefix" "$burst"
    stop_programs "$LAST_PID"
done
