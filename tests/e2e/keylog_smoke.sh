#!/usr/bin/env bash
# The library under a real X server: a form written only as a description
# and a form unit opens where it is placed, and its handler gets exactly the
# Characters that the keys typed by xdotool produce.
# Usage: keylog_smoke.sh <keylog> <xshot>
source "$(dirname "$0")/lib.sh"
KEYLOG=$1
XSHOT=$2

start_x
start_program "$KEYLOG"
window=$(find_window '^keylog')
wait_for_active keylog

assert_outer_geometry "outer rectangle" "$window" "100 80 400 300"

xdotool type --delay 20 'a1'
xdotool key Return ctrl+m BackSpace Escape ctrl+a alt+x F1 Left
wait_for_active 'keylog 61 31 0d 0d 08 1b 01'

# Tab moves to the list: what is typed there reaches no handler.
xdotool key Tab
xdotool type --delay 20 'zz'
xdotool key shift+Tab
xdotool type --delay 20 'b'
wait_for_active 'keylog 61 31 0d 0d 08 1b 01 62'
