#!/usr/bin/env bash
# A program started with the session, as an XDG autostart entry starts it:
# openbox and the program come up at the same moment, each time on an X
# server of its own. openbox can take the program's MapRequest while it
# starts up and handle it only at its next event; the window must still
# be mapped, active and focused, and the first card whole.
# Usage: started_with_the_desktop.sh <cardbox> <cardwatch> [<rounds>]
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
ROUNDS=${3:-5}

for round in $(seq 1 "$ROUNDS"); do
    for program in "$CARDBOX" "$CARDWATCH"; do
        name=$(basename "$program")
        title=$CARDBOX_TITLE
        message="UID: "
        if [ "$name" = cardwatch ]; then
            title=$CARDWATCH_TITLE
            message="Input: "
        fi
        start_xvfb
        start_openbox
        start_program "$program"
        wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
            fail "openbox did not come up on $DISPLAY in start $round"
        wait_for_active "$title"
        uid=$(random_text 10 "$round" 0123456789)
        xdotool type "$uid"
        check_entry_message "$name" "$message$uid" "the first card of start $round with the session"
        stop_programs "$LAST_PID" "$OPENBOX_PID" "$XVFB_PID"
    done
done
echo "both programs, started with the session $ROUNDS times each: mapped, focused, the first card whole"
