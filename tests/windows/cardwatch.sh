#!/usr/bin/env bash
# cardwatch.exe under Wine: keys typed right after start, without a click,
# are gathered by the window itself; after the message closes the next
# entry needs no click either; while another program's window is active
# nothing is gathered, and what came before still leads the entry; Tab,
# Alt, arrows and F1 deliver nothing; the labels hold their designed widths.
# Usage: cardwatch.sh <Windows build folder> <keylog.exe>
. "$(dirname "$0")/winelib.sh"
KEYLOG_EXE=$2

start_x
make_prefix

start_exe "$CARDWATCH_EXE"
cardwatch=$LAST_PID
window=$(find_window "$CARDWATCH_WINDOW_NAME")
wait_for_active "$CARDWATCH_TITLE"
assert_outer_geometry "cardwatch's window" "$window" "$(expected_outer "$window" 395 134 604 321)"

# The labels in the classic font: the fixed-width Label4 ends inside its
# width, the AutoSize labels are as wide as designed.
if [ -n "$XSHOT" ] && [ -e /usr/share/wine/fonts/ms_sans_serif.ttf ]; then
    read -r client_x client_y < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    # The client area (596 by 294) lies inside the classic 4-pixel sizing
    # border, below the title bar, whatever height Wine draws it.
    read -r _ _ _ outer_height <<<"$(outer_geometry "$window")"
    frame_x=4 frame_y=$((outer_height - 294 - 4))
    while read -r name left top low high; do
        ink=$("$XSHOT" --ink $((client_x + frame_x + left)) $((client_y + frame_y + top)) 440 13)
        [ "$ink" -ge "$low" ] && [ "$ink" -le "$high" ] ||
            fail "$name's text reaches $ink px, not $low to $high: clipped, or not as wide as designed"
    done <<<'Label4 136 192 290 333
Label5 112 72 380 408
Label6 136 216 290 315
Label7 128 160 340 370'
else
    echo "not checked: the labels' pixels (no screenshot tool, or Wine's fonts missing)" >&2
fi

xdotool type --delay 20 0123456789
xdotool key Return
check_box cardwatch $'Input: 0123456789\r' "digits and Enter right after start"
xdotool key Return
wait_for_form "$CARDWATCH_TITLE"

# No click after the box: the next entry is gathered at once. Tab, Alt
# combinations, arrows and F1 deliver nothing; Backspace and Ctrl+M do.
xdotool key Tab alt+x Left Right F1
xdotool type --delay 20 ab
xdotool key BackSpace ctrl+m
check_box cardwatch $'Input: ab\b\r' "Tab, Alt+x, arrows, F1, ab, Backspace, Ctrl+M"
xdotool key Escape
wait_for_form "$CARDWATCH_TITLE"

# Keys typed while another program is active are that program's.
xdotool type --delay 20 12
start_exe "$KEYLOG_EXE"
find_window '^keylog$' >/dev/null
wait_for_active keylog
xdotool type --delay 20 99
wait_until 10 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "keylog 39 39" ]' ||
    fail "keylog did not get 99: its title is '$(active_window_name || true)'"
activate_window "$window" "$CARDWATCH_TITLE"
xdotool type --delay 20 3
xdotool key Return
check_box cardwatch $'Input: 123\r' "12, 99 in keylog, 3 back in cardwatch"
xdotool key Return
wait_for_form "$CARDWATCH_TITLE"
stop_programs "$cardwatch"
echo "PASS"
