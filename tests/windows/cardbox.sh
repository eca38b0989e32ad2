#!/usr/bin/env bash
# cardbox.exe under Wine: the window as designed, an entry in the ID box,
# its message and its line in the list; Ctrl+C and Esc in the message box,
# a second card while it is open; Tab into the list and back, paste, Alt,
# arrows and F1; and the title from the name the program was started by.
# Usage: cardbox.sh <Windows build folder>
. "$(dirname "$0")/winelib.sh"

start_x
make_prefix

start_exe "$CARDBOX_EXE"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
# Wine draws the classic frame itself: the X window is the whole window.
assert_outer_geometry "cardbox's window" "$window" "$(expected_outer "$window" 517 184 599 387)"

# The ID box has the focus, its text selected: Ctrl+C copies it (and
# delivers its code, 3, to the entry), and the first digit replaces it.
set_clipboard before
xdotool key ctrl+c
wait_until 5 sh -c '[ "$(xclip -o -selection clipboard)" = "ID input box" ]' ||
    fail "the ID box's text was not selected at start: the clipboard holds '$(clipboard)'"
xdotool type --delay 20 741
xdotool key Escape Return
check_box cardbox $'UID: \003741\033\r' "741, Esc, Enter"
xdotool key Return
wait_for_form "$CARDBOX_TITLE"

# Esc closes the box too; a second card read while it is open is lost,
# its Enter closing the box.
xdotool type --delay 20 42
xdotool key Return
check_box cardbox $'UID: 42\r' "42, Enter"
xdotool type --delay 20 555
xdotool key Return
wait_for_form "$CARDBOX_TITLE"
xdotool type --delay 20 9
xdotool key Return
check_box cardbox $'UID: 9\r' "a card read while the box was open, then 9"
xdotool key Escape
wait_for_form "$CARDBOX_TITLE"

# Tab goes to the list, where what is typed is not gathered; Tab comes back
# to the ID box and selects its text again.
xdotool key Tab
xdotool type --delay 20 xyz
xdotool key Tab
xdotool type --delay 20 8
xdotool key Return
check_box cardbox $'UID: 8\r' "Tab, xyz in the list, Tab, 8"
xdotool key Return
wait_for_form "$CARDBOX_TITLE"

# The focus that the keyboard brings selects the ID box's text, a click
# does not: Ctrl+C copies the selection (and delivers its code, 3).
xdotool type --delay 20 12
xdotool key Tab Tab
set_clipboard before
xdotool key ctrl+c
wait_until 5 sh -c '[ "$(xclip -o -selection clipboard)" = 12 ]' ||
    fail "Tab back did not select the ID box's text: the clipboard holds '$(clipboard)'"
# The client area (591 by 360) lies inside the classic 4-pixel sizing
# border, below the title bar, whatever height Wine draws it.
read -r left top _ outer_height <<<"$(outer_geometry "$window")"
client_x=$((left + 4)) client_y=$((top + outer_height - 360 - 4))
xdotool mousemove $((client_x + 100)) $((client_y + 290)) click 1 # the list
xdotool mousemove $((client_x + 96)) $((client_y + 74)) click 1   # the ID box
set_clipboard before
xdotool key ctrl+c
sleep 0.5
assert_eq "the clipboard after a click into the ID box and Ctrl+C" before "$(clipboard)"
xdotool key Return
check_box cardbox $'UID: 12\003\003\r' "12, Tab, Tab, Ctrl+C, a click, Ctrl+C"
# The box lies in the middle of the screen.
read -r box_left box_top box_width box_height <<<"$(outer_geometry "$(xdotool getactivewindow)")"
assert_eq "the box's place" "$(((1280 - box_width) / 2)) $(((1024 - box_height) / 2))" "$box_left $box_top"
xdotool key Return
wait_for_form "$CARDBOX_TITLE"

# Paste delivers its code, 22, and nothing of what it pastes; Alt
# combinations, arrows and F1 deliver nothing.
set_clipboard PASTED
xdotool key ctrl+v
xdotool key alt+x Left Right Up Down F1
xdotool type --delay 20 5
xdotool key Return
check_box cardbox $'UID: \0265\r' "Ctrl+V, Alt+x, arrows, F1, 5"
xdotool key Return
wait_for_form "$CARDBOX_TITLE"

# The list holds its first line and one numbered line for each entry, each
# appended at the very end, after what was typed into it; of the paste,
# nothing.
xdotool key Tab ctrl+Home ctrl+shift+End
list=$(copy_active)
expected=$'Input List 输入列表\r\n1#: \003741\033\r\r\n2#: 42\r\r\n3#: 9\r\r\nxyz\r\n4#: 8\r\r\n5#: 12\003\003\r\r\n6#: \0265\r\r\n'
[ "$list" = "$(as_bridged "$expected")" ] ||
    fail "the list holds [$(printf '%s' "$list" | od -c | head -n 8)]"
stop_programs "$LAST_PID"
wait_for_wine

# The title is the name the program was started by, without its folder,
# cut at the first full stop, all but its first character in lower case.
cp "$CARDBOX_EXE" "$E2E_WORK/CARDBOX.EXE"
start_exe "$E2E_WORK/CARDBOX.EXE"
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
wait_for_active "$CARDBOX_TITLE"
xdotool type --delay 20 1
xdotool key Return
check_box Cardbox $'UID: 1\r' "1 in CARDBOX.EXE"
xdotool key Return
echo "PASS"
