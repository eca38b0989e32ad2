#!/usr/bin/env bash
# The default exception handler under Wine: keylog.exe fails on Ctrl+E, and
# the failure's message shows in the stop box, captioned with the title,
# with a full stop added; the program goes on.
# Usage: errors.sh <Windows build folder> <keylog.exe>
. "$(dirname "$0")/winelib.sh"
KEYLOG_EXE=$2

start_x
make_prefix
start_exe "$KEYLOG_EXE"
find_window '^keylog$' >/dev/null
wait_for_active keylog
xdotool key ctrl+e
check_box keylog 'keylog fails on Ctrl+E, as asked.' "Ctrl+E in keylog"
xdotool key Return
wait_for_active keylog
# It goes on: the next key is logged.
xdotool type 7
wait_until 10 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "keylog 37" ]' ||
    fail "keylog did not go on after the failure: its title is '$(active_window_name || true)'"
stop_programs "$LAST_PID"
echo "PASS"
