#!/usr/bin/env bash
# The xdotool side of bench/device_pace.py: Count cards of ten decimal
# digits typed by xdotool (XTEST, no keyboard) into cardbox under Xvfb and
# openbox, each followed by Enter, each message read back with Ctrl+C and
# closed; prints the shortest delay between keys (xdotool's --delay, in
# ms) of 12, 8, 4, 2, 1 and 0 at which every card arrived whole.
# Usage: bench/device_xdotool.sh <cardbox> <count>
source "$(dirname "$0")/../tests/e2e/lib.sh"
CARDBOX=$1
COUNT=$2

start_x
best=none
for delay in 12 8 4 2 1 0; do
    start_program "$CARDBOX"
    wait_for_active "$CARDBOX_TITLE"
    whole=0
    for ((card = 1; card <= COUNT; card++)); do
        uid=$(random_text 10 "$card" 0123456789)
        xdotool type --delay "$delay" "$uid"
        xdotool key Return
        wait_for_active cardbox
        [ "$(copy_active)" = "$(box_text cardbox "UID: $uid"$'\r')" ] && whole=$((whole + 1))
        xdotool key Return
        wait_for_active "$CARDBOX_TITLE"
    done
    stop_programs "$LAST_PID"
    [ "$whole" -eq "$COUNT" ] || break
    best="$delay ms"
done
echo "$best"
