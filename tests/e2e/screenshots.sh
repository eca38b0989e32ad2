#!/usr/bin/env bash
# Makes the README's screenshots: each program's window as it opens, under
# Xvfb and openbox. Usage, from a build:
#   tests/e2e/screenshots.sh build/cardbox/cardbox build/cardwatch/cardwatch build/tests/e2e/xshot docs
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
OUT=$4

start_x
for program in "$CARDBOX" "$CARDWATCH"; do
    name=$(basename "$program")
    start_program "$program"
    window=$(find_window '^RFID Keyboard Input Demo')
    wait_until 10 sh -c '[ -n "$(xdotool getactivewindow 2>/dev/null)" ]'
    sleep 0.5
    # shellcheck disable=SC2046
    "$XSHOT" "$OUT/$name.png" $(outer_geometry "$window")
    kill "$LAST_PID"
    wait "$LAST_PID" 2>/dev/null || true
done
