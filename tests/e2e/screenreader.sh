#!/usr/bin/env bash
# Both programs with a real screen reader: Orca on the AT-SPI bus of the
# test's own session, reading the programs through Qt's bridge. What Orca
# speaks is read from its debug log; what it can read, from the same tree
# with pyatspi. A card read into either program is spoken in full, control
# characters as words; the error box is spoken too; no private-use
# character reaches AT-SPI; the controls and windows are announced by name
# when the focus comes back to them.
# Usage: screenreader.sh <cardbox> <cardwatch> <keylog> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
CARDBOX=$1
CARDWATCH=$2
KEYLOG=$3
XSHOT=$4
ORCA_LOG="$E2E_WORK/orca.log"

# Orca writes its debug log in blocks; line by line, the test sees each
# phrase as it is spoken.
start_orca() {
    # Orca runs on the distribution's Python, whose modules it needs.
    /usr/bin/python3 - --debug-file "$ORCA_LOG" --user-prefs "$E2E_WORK/orca" >"$E2E_WORK/orca-stdout.log" 2>&1 <<'EOF' &
import builtins, runpy, sys
log = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def line_by_line(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode and buffering == -1:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = line_by_line
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
EOF
    E2E_PIDS+=($!)
    wait_until 60 grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$ORCA_LOG" || fail "Orca did not start"
}

# Every phrase Orca spoke after line From of its log, one a line.
spoken_since() {
    tail -n +"$(($1 + 1))" "$ORCA_LOG" | sed -n "s/.* - SPEECH OUTPUT: '\(.*\)'.*{.*/\1/p"
}

speech_mark() {
    wc -l <"$ORCA_LOG"
}

# Succeeds once the phrases have all been spoken since From, in order.
in_order() {
    local from=$1 deadline=$((SECONDS + 10))
    shift
    while true; do
        if spoken_since "$from" | awk -v want="$(printf '%s\037' "$@")" '
            BEGIN {n = split(want, w, "\037") - 1; i = 1}
            i <= n && $0 == w[i] {i++}
            END {exit !(i > n)}'; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

start_x
start_session_bus
start_accessibility_bus
start_orca

# cardbox: the window and its ID box by name, a card, the box closed.
mark=$(speech_mark)
start_program "$CARDBOX"
find_window '^RFID Keyboard Input Demo1 ' >/dev/null
wait_for_active "$CARDBOX_TITLE"
in_order "$mark" "$CARDBOX_TITLE" "ID input box" ||
    fail "cardbox opened without Orca naming it and its ID box: $(spoken_since "$mark" | tr '\n' '|')"
mark=$(speech_mark)
xdotool type --delay 20 741
xdotool key Escape Return
wait_for_active cardbox
in_order "$mark" "alert cardbox." "UID: 741 escape carriage return." "OK push button." ||
    fail "cardbox's message was not spoken in full: $(spoken_since "$mark" | tr '\n' '|')"
tree=$(tree_of cardbox)
grep -qxF 'label|UID: 741 escape carriage return|' <<<"$tree" || fail "no label with the message in: $tree"
grep -qxF 'text|ID input box|741 escape carriage return' <<<"$tree" || fail "the ID box reads otherwise: $tree"
mark=$(speech_mark)
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
in_order "$mark" "$CARDBOX_TITLE" "ID input box text." ||
    fail "the focus came back to cardbox's ID box unnamed: $(spoken_since "$mark" | tr '\n' '|')"
tree=$(tree_of cardbox)
grep -qxF 'text|Input list|Input List 输入列表\n1#: 741 escape carriage return\n' <<<"$tree" ||
    fail "the input list reads otherwise: $tree"

# Into the list by Tab, and along the logged line character by character:
# each control block is one step of the caret, spoken as its name.
mark=$(speech_mark)
xdotool key Tab
in_order "$mark" "Input list text." || fail "the list got the focus unnamed: $(spoken_since "$mark" | tr '\n' '|')"
xdotool key ctrl+End Up Home
# One step at a time: Orca passes over caret moves that come faster than it
# reads them.
for step in "#" ":" " " 7 4 1 escape "carriage return"; do
    mark=$(speech_mark)
    xdotool key Right
    in_order "$mark" "$step" || fail "the caret's step onto '$step' was not spoken: $(spoken_since "$mark" | tr '\n' '|')"
done
stop_programs "$LAST_PID"

# cardwatch: the same card, and the window named by its title afterwards.
mark=$(speech_mark)
start_program "$CARDWATCH"
find_window '^RFID Keyboard Input Demo2 ' >/dev/null
wait_for_active "$CARDWATCH_TITLE"
in_order "$mark" "$CARDWATCH_TITLE" || fail "cardwatch opened unnamed: $(spoken_since "$mark" | tr '\n' '|')"
mark=$(speech_mark)
xdotool type --delay 20 741
xdotool key Escape Return
wait_for_active cardwatch
in_order "$mark" "alert cardwatch." "Input: 741 escape carriage return." "OK push button." ||
    fail "cardwatch's message was not spoken in full: $(spoken_since "$mark" | tr '\n' '|')"
tree_of cardwatch >/dev/null
mark=$(speech_mark)
xdotool key Return
wait_for_active "$CARDWATCH_TITLE"
in_order "$mark" "$CARDWATCH_TITLE" ||
    fail "the focus came back to cardwatch unnamed: $(spoken_since "$mark" | tr '\n' '|')"
stop_programs "$LAST_PID"

# The default exception handler's box: its stop icon's meaning, then the
# failure's text.
mark=$(speech_mark)
start_program "$KEYLOG"
window=$(find_window '^keylog')
wait_for_active keylog
xdotool key ctrl+e
wait_until 10 sh -c '[ "$(xdotool getactivewindow)" != "$1" ]' _ "$window" || fail "keylog showed no error box"
in_order "$mark" "alert keylog." "Error keylog fails on Ctrl+E, as asked." "OK push button." ||
    fail "the error box was not spoken in full: $(spoken_since "$mark" | tr '\n' '|')"
tree_of keylog >/dev/null
xdotool key Return

# What the ID box told Orca as its text changed was in words too.
grep -qE 'text-changed:insert for \[text \| ID input box\].*, 741 escape carriage return\)$' "$ORCA_LOG" ||
    fail "the ID box's change notice did not carry the entry in words"
# Nothing Orca was told, in events or answers, held a private-use character.
if grep -nP '[\x{E000}-\x{F8FF}]' "$ORCA_LOG" >"$E2E_WORK/private-use" 2>/dev/null; then
    fail "private-use characters reached Orca: $(head -n 3 "$E2E_WORK/private-use")"
fi
