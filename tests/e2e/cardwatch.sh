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
cardwatch_pid=$LAST_PID
window=$(find_window "$CARDWATCH_WINDOW_NAME")
wait_for_active "$CARDWATCH_TITLE"
assert_outer_geometry "outer rectangle" "$window" "395 134 604 321"
assert_eq "taskbar name" 'WM_ICON_NAME(STRING) = "cardwatch"' "$(xprop -id "$window" WM_ICON_NAME)"

# Where each label's text reaches on the screen, from the left of the label:
# "<name> <ink>" a line, for the fixed-width Label4 and the AutoSize labels.
label_inks() {
    local window=$1 client_x client_y name left top
    read -r client_x client_y < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    while read -r name left top; do
        echo "$name $("$XSHOT" --ink $((client_x + left)) $((client_y + top)) 440 13)"
    done <<<'Label4 136 192
Label5 112 72
Label6 136 216
Label7 128 160'
}

# Checks that each label's text ends within the Bounds given ("<name> <low>
# <high>" a line); Fonts says which fonts drew them.
check_label_inks() {
    local window=$1 fonts=$2 bounds=$3 name low high ink
    while read -r name low high; do
        ink=$(label_inks "$window" | awk -v name="$name" '$1 == name {print $2}')
        [ "$ink" -ge "$low" ] && [ "$ink" -le "$high" ] ||
            fail "$name's text reaches $ink px in the $fonts, not $low to $high: clipped, or not as wide as designed"
    done <<<"$bounds"
}

# The labels in the classic fonts: Label4's text (fixed width 334) ends well
# inside it, "key." included, rather than running into its edge; the
# AutoSize labels are as wide as designed (408, 315, 370). Where the classic
# font is not installed that cannot be seen here, and the test says so.
if [ -e /usr/share/wine/fonts/ms_sans_serif.ttf ]; then
    check_label_inks "$window" "classic fonts" 'Label4 290 320
Label5 404 408
Label6 311 315
Label7 366 370'
else
    echo "not checked: the labels' pixels in the classic font, which is not installed here (fonts-wine)" >&2
fi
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

# Without the classic fonts the substitutes are fitted to the same widths.
stop_programs "$cardwatch_pid"
VCL_FONT_PATH=/nonexistent start_program "$CARDWATCH"
window=$(find_window "$CARDWATCH_WINDOW_NAME")
wait_for_active "$CARDWATCH_TITLE"
check_label_inks "$window" "substitute fonts" 'Label4 285 325
Label5 398 408
Label6 305 315
Label7 360 370'
