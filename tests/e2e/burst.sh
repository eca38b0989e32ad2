#!/usr/bin/env bash
# A reader's burst: 5000 letters and digits typed by xdotool with no delay,
# then Return, into each program. The message (read back through Ctrl+C)
# must hold every character, in order. Then a scanner's: 5000 characters
# of every kind it sends (letters, digits, punctuation), with Esc, a Tab
# and a Shift+Tab in the middle: in cardbox what comes between Tab and
# Shift+Tab goes to the input list, as it would one key at a time, and the
# rest reaches the entry; cardwatch gathers all of it.
# Usage: burst.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
XSHOT=$3

letters='ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'
scanned="$letters"'!#$%&()*+,-./:;=?@[]^_{|}~'
burst=$(random_text 5000 5000 "$letters")
[ "${#burst}" -eq 5000 ] || fail "the burst has ${#burst} characters"
part1=$(random_text 2000 1 "$scanned")
part2=$(random_text 1000 2 "$scanned")
part3=$(random_text 500 3 "$scanned")
part4=$(random_text 1500 4 "$scanned")

# Types the scanner's burst into the active window of Program and checks
# that its message holds Expected.
check_scanned_burst() {
    local name=$1 expected=$2
    xdotool type --delay 0 "$part1"
    xdotool key Escape
    xdotool type --delay 0 "$part2"
    xdotool key Tab
    xdotool type --delay 0 "$part3"
    xdotool key shift+Tab
    xdotool type --delay 0 "$part4"
    check_entry_message "$name" "$expected" "the scanner's burst"
}

start_x
for program in "$1" "$2"; do
    name=$(basename "$program")
    prefix=$([ "$name" = cardbox ] && echo UID || echo Input)
    start_program "$program"
    find_window "^$(as_pattern "${CARDBOX_TITLE%1 *}")" >/dev/null
    wait_until 10 sh -c '[ -n "$(xdotool getactivewindow 2>/dev/null)" ]'
    check_burst "$name" "$prefix" "$burst"
    wait_for_active "$([ "$name" = cardbox ] && echo "$CARDBOX_TITLE" || echo "$CARDWATCH_TITLE")"
    if [ "$name" = cardbox ]; then
        check_scanned_burst cardbox "UID: $part1"$'\e'"$part2$part4"
    else
        check_scanned_burst cardwatch "Input: $part1"$'\e'"$part2$part3$part4"
    fi
    stop_programs "$LAST_PID"
done
