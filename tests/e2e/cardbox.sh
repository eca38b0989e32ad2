#!/usr/bin/env bash
# cardbox under a real X server: a card typed by xdotool is shown in the
# message (read back through Ctrl+C on the box), then logged in the list;
# a second card typed while the message is open leaves no second line;
# SIGHUP while a message is open ends cardbox by that signal.
# Usage: cardbox.sh <cardbox> <xshot>
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
XSHOT=$2

start_x
start_program "$CARDBOX"
cardbox_pid=$LAST_PID
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
assert_outer_geometry "outer rectangle" "$window" "517 184 599 387"
assert_eq "taskbar name" 'WM_ICON_NAME(STRING) = "cardbox"' "$(xprop -id "$window" WM_ICON_NAME)"
[ "$(xprop -id "$window" _NET_WM_ICON | grep -c 'Icon (50 x 30)')" -ge 1 ] || fail "the window has not the 50 by 30 icon"

# A card: ten digits and Enter. The typed digits replace the selected text.
xdotool type --delay 10 0123456789
xdotool key Return
wait_for_active cardbox
assert_eq "message" "$(box_text cardbox $'UID: 0123456789\r')" "$(copy_active)"

# A second card while the message is open: swallowed; its Enter closes it.
xdotool type --delay 10 5555
xdotool key Return
wait_for_active "$CARDBOX_TITLE"

# The list holds one numbered line; the box is empty and has the focus.
xdotool key Tab ctrl+a
assert_eq "input list" $'Input List 输入列表\n1#: 0123456789\u240D' "$(copy_active)"
xdotool key shift+Tab
set_clipboard sentinel
xdotool key ctrl+a ctrl+c
sleep 0.3
assert_eq "ID box after the entry" sentinel "$(clipboard)"

# Ctrl+A and Ctrl+C went into the entry too, as Characters 1 and 3.
xdotool type --delay 10 42
xdotool key Return
wait_for_active cardbox
assert_eq "second message" "$(box_text cardbox $'UID: \x01\x0342\r')" "$(copy_active)"
xdotool key Escape
wait_for_active "$CARDBOX_TITLE"

# Its terminal closed (SIGHUP) while a message is open: the box's loop ends
# too, and the process ends by that signal. (SIGINT would not do: a
# background job starts with it ignored, and the library leaves it so.)
xdotool type --delay 10 7
xdotool key Return
wait_for_active cardbox
check_ended_by_signal cardbox "$cardbox_pid" HUP
