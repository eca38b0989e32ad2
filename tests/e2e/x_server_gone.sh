#!/usr/bin/env bash
# When the X server goes away under them (the session ends, the server
# fails), both programs end as the toolkit ends them, with status 1 and its
# note on standard error, not with a crash.
# Usage: x_server_gone.sh <cardbox> <cardwatch>
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2

start_x
x_server=${E2E_PIDS[0]}
start_program "$CARDBOX"
cardbox=$LAST_PID
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
start_program "$CARDWATCH"
cardwatch=$LAST_PID
find_window "$CARDWATCH_WINDOW_NAME" >/dev/null

kill "$x_server"
for program in cardbox cardwatch; do
    pid=${!program}
    wait_for_exit "$pid" "$program did not end when the X server went away"
    status=0
    wait "$pid" || status=$?
    assert_eq "$program's status when the X server went away" 1 "$status"
    grep -q 'The X11 connection broke' "$E2E_WORK/$program.log" || fail "$program did not say the X11 connection broke"
done
