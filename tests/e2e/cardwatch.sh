#!/usr/bin/env bash
# cardwatch under a real X server: keys typed right after start, without a
# click, are gathered by the window itself; after the message closes the
# next entry needs no click either; while another program's window is
# active nothing is gathered, and what came before still leads the entry.
# Usage: cardwatch.sh <cardwatch> <keylog> <xshot>
source "$(dirname "$0")/lib.sh"
CARDWATCH=$1
KEYLOG=$2
XSHOT=$3

start_x
start_program "$CARDWATCH"
window=$(find_window '^RFID Keyboard Input Demo2 ')
wait_for_active "$CARDWATCH_TITLE"
assert_eq "outer rectangle" "395 134 604 321" "$(outer_geometry "$window")"
assert_eq "taskbar name" 'WM_ICON_NAME(STRING) = "cardwatch"' "$(xprop -id "$window" WM_ICON_NAME)"

# The labels on the screen, in the classic font: Label4's text (fixed width
# 334) ends well inside it, "key." included, rather than running into its
# edge; Label7's (AutoSize) is as wide as designed, 370.
read -r client_x client_y < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
label4_ink=$("$XSHOT" --ink $((client_x + 136)) $((client_y + 192)) 334 13)
[ "$label4_ink" -ge 290 ] && [ "$label4_ink" -le 320 ] ||
    fail "Label4's text reaches ${label4_ink} px into its 334: clipped, or not in the classic font"
label7_ink=$("$XSHOT" --ink $((client_x + 128)) $((client_y + 160)) 400 13)
[ "$label7_ink" -ge 366 ] && [ "$label7_ink" -le 370 ] ||
    fail "Label7's text reaches ${label7_ink} px, designed 370"

xdotool type --delay 10 0123456789
xdotool key Return
wait_for_active cardwatch
assert_eq "first message" "$(box_text cardwatch $'Input: 0123456789\r')" "$(copy_active)"
xdotool key Return
wait_for_active "$CARDWATCH_TITLE"

xdotool type --delay 10 A1
xdotool key BackSpace Return
wait_for_active cardwatch
assert_eq "second message" "$(box_text cardwatch $'Input: A1\b\r')" "$(copy_active)"
xdotool key Escape
wait_for_active "$CARDWATCH_TITLE"

# Half an entry, then another program's window takes the keys.
xdotool type --delay 10 12
start_program "$KEYLOG"
find_window '^keylog' >/dev/null
wait_for_active keylog
xdotool type --delay 10 99
wait_for_active 'keylog 39 39'

# Back to cardwatch: the rest of the entry joins what came before.
xdotool windowactivate --sync "$window"
wait_for_active "$CARDWATCH_TITLE"
xdotool type --delay 10 3
xdotool key Return
wait_for_active cardwatch
assert_eq "entry across the switch" "$(box_text cardwatch $'Input: 123\r')" "$(copy_active)"
xdotool key Return
wait_for_active "$CARDWATCH_TITLE"

# Minimised and restored: the window has the keys again.
xdotool windowminimize --sync "$window"
xdotool windowactivate --sync "$window"
wait_for_active "$CARDWATCH_TITLE"
xdotool type --delay 10 7
xdotool key Return
wait_for_active cardwatch
assert_eq "entry after restoring" "$(box_text cardwatch $'Input: 7\r')" "$(copy_active)"
