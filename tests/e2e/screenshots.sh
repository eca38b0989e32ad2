#!/usr/bin/env bash
# Makes the README's screenshots under Xvfb and openbox: cardbox after one
# entry (741, Esc, Enter) with its message box open and once it is closed,
# cardwatch as it opens, and cardbox as it opens on a screen at 150 %
# (Xft.dpi 144). Usage, from a build:
#   tests/e2e/screenshots.sh build/cardbox/cardbox build/cardwatch/cardwatch build/tests/e2e/xshot docs
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
OUT=$4

shoot() {
    sleep 0.5
    # shellcheck disable=SC2046
    "$XSHOT" "$OUT/$2.png" $(outer_geometry "$1")
}

start_x
start_program "$CARDBOX"
window=$(find_window '^RFID Keyboard Input Demo1')
wait_for_active "$CARDBOX_TITLE"
xdotool type --delay 20 741
xdotool key Escape Return
wait_for_active cardbox
shoot "$(xdotool getactivewindow)" message
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
shoot "$window" cardbox
stop_programs "$LAST_PID"

start_program "$CARDWATCH"
window=$(find_window '^RFID Keyboard Input Demo2')
wait_for_active "$CARDWATCH_TITLE"
shoot "$window" cardwatch
stop_programs "$LAST_PID"

echo "Xft.dpi: 144" | xrdb -merge
start_program "$CARDBOX"
window=$(find_window '^RFID Keyboard Input Demo1')
wait_for_active "$CARDBOX_TITLE"
shoot "$window" cardbox-144dpi
