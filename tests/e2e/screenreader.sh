#!/usr/bin/env bash
# Both programs with a real screen reader: Orca on the AT-SPI bus of the
# test's own session, reading the programs through Qt's bridge. What Orca
# speaks is read from its debug log; what it can read, from the same tree
# with pyatspi. A card read into either program is spoken in full, control
# characters as words; the error box is spoken too, as an error; no
# private-use character reaches AT-SPI; the windows are named as they open,
# the ID box and the list whenever they get the focus, and the caret's steps
# are spoken. Orca 43, 48 and 51 word these differently: what is checked is what
# is said, not how.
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
# Orca 48 refuses to start while another Orca of the same user runs
# anywhere on the machine (it asks pgrep), so where the test may, its Orca
# runs in a PID namespace of its own, where it sees no other.
start_orca() {
    local alone=()
    ! unshare --pid --fork --mount-proc --kill-child true 2>/dev/null ||
        alone=(unshare --pid --fork --mount-proc --kill-child)
    # Orca runs on the distribution's Python, whose modules it needs.
    "${alone[@]}" /usr/bin/python3 - --debug-file "$ORCA_LOG" --user-prefs "$E2E_WORK/orca" >"$E2E_WORK/orca-stdout.log" 2>&1 <<'EOF' &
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

# Succeeds once phrases matching the Patterns have been spoken since From,
# in order. Orca's versions word the same things differently (Orca 43 says
# "OK push button.", Orca 48 "OK button"), so what is checked is the
# substance: each pattern is an extended regular expression, matched
# whole against a phrase in lower case without its closing full stop.
in_order() {
    local from=$1 deadline=$((SECONDS + 10))
    shift
    while true; do
        if spoken_since "$from" | WANT="$(printf '%s\037' "$@")" awk '
            BEGIN {n = split(ENVIRON["WANT"], w, "\037") - 1; i = 1}
            {phrase = tolower($0); sub(/[ .]+$/, "", phrase)}
            i <= n && phrase ~ ("^(" w[i] ")$") {i++}
            END {exit !(i > n)}'; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# A phrase as a pattern that matches it literally, in lower case.
literally() {
    printf '%s' "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[.*$(){}?+|]/[&]/g'
}

# A message box announced as an alert with its caption, and its button.
ALERT='alert %s|%s,? alert'
BUTTON='ok (push )?button'

start_x
start_session_bus
start_accessibility_bus
start_orca

# A card read into the active Program (its window titled Title): Orca
# announces the box as an alert with its caption and speaks the whole
# message, control characters as words, and the button.
read_card() {
    local program=$1 message=$2 mark
    mark=$(speech_mark)
    xdotool type --delay 20 741
    xdotool key Escape Return
    wait_for_active "$program"
    in_order "$mark" "$(printf "$ALERT" "$program" "$program")" "$(literally "$message")" "$BUTTON" ||
        fail "$program's message was not spoken in full: $(spoken_since "$mark" | tr '\n' '|')"
}

# cardbox: the window and its ID box by name, a card, the box closed.
mark=$(speech_mark)
start_program "$CARDBOX"
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
wait_for_active "$CARDBOX_TITLE"
in_order "$mark" "$(literally "$CARDBOX_TITLE")" "id input box( text)?" ||
    fail "cardbox opened without Orca naming it and its ID box: $(spoken_since "$mark" | tr '\n' '|')"
read_card cardbox "UID: 741 escape carriage return"
tree=$(tree_of cardbox)
grep -qxF 'label|UID: 741 escape carriage return|' <<<"$tree" || fail "no label with the message in: $tree"
grep -qxF 'text|ID input box|741 escape carriage return' <<<"$tree" || fail "the ID box reads otherwise: $tree"
mark=$(speech_mark)
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
in_order "$mark" "id input box( text)?" ||
    fail "the focus came back to cardbox's ID box unnamed: $(spoken_since "$mark" | tr '\n' '|')"
tree=$(tree_of cardbox)
grep -qxF 'text|Input list|Input List 输入列表\n1#: 741 escape carriage return\n' <<<"$tree" ||
    fail "the input list reads otherwise: $tree"

# Into the list by Tab, and along the logged line character by character:
# each control block is one step of the caret, spoken as its name.
mark=$(speech_mark)
xdotool key Tab
in_order "$mark" "input list( text)?" || fail "the list got the focus unnamed: $(spoken_since "$mark" | tr '\n' '|')"
# Onto the logged line from the empty one below it: the line is spoken
# whole.
xdotool key ctrl+End
mark=$(speech_mark)
xdotool key Up
in_order "$mark" "$(literally "1#: 741 escape carriage return")" ||
    fail "the logged line was not spoken whole as the caret came to it: $(spoken_since "$mark" | tr '\n' '|')"
xdotool key Home
# One step at a time: Orca passes over caret moves that come faster than it
# reads them.
for step in "#" ":" "(space)?" 7 4 1 escape "carriage return"; do
    mark=$(speech_mark)
    xdotool key Right
    in_order "$mark" "$step" || fail "the caret's step onto '$step' was not spoken: $(spoken_since "$mark" | tr '\n' '|')"
done
stop_programs "$LAST_PID"

# cardwatch: the window by its title, the same card.
mark=$(speech_mark)
start_program "$CARDWATCH"
find_window "$CARDWATCH_WINDOW_NAME" >/dev/null
wait_for_active "$CARDWATCH_TITLE"
in_order "$mark" "$(literally "$CARDWATCH_TITLE")" ||
    fail "cardwatch opened unnamed: $(spoken_since "$mark" | tr '\n' '|')"
read_card cardwatch "Input: 741 escape carriage return"
tree_of cardwatch >/dev/null
xdotool key Return
wait_for_active "$CARDWATCH_TITLE"
stop_programs "$LAST_PID"

# The default exception handler's box: that it is an error, then the
# failure's text.
# As with the programs' windows, the key comes once Orca has named keylog's
# window, as a listener would wait for: Orca starts its script for a new
# program as it presents the program's window, and an alert that it finds
# active before then becomes its focus without being spoken (Orca 48 and
# 51, when the program before has just gone).
mark=$(speech_mark)
start_program "$KEYLOG"
window=$(find_window '^keylog')
wait_for_active keylog
in_order "$mark" "keylog( frame)?" || fail "keylog opened unnamed: $(spoken_since "$mark" | tr '\n' '|')"
mark=$(speech_mark)
xdotool key ctrl+e
wait_until 10 sh -c '[ "$(xdotool getactivewindow)" != "$1" ]' _ "$window" || fail "keylog showed no error box"
in_order "$mark" "$(printf "$ALERT" keylog keylog)" "error:? keylog fails on ctrl[+]e, as asked" "$BUTTON" ||
    fail "the error box was not spoken in full: $(spoken_since "$mark" | tr '\n' '|')"
tree_of keylog >/dev/null
xdotool key Return

# What the ID box told Orca as its text changed was in words too.
grep -qE "text-changed:insert for \\[text[ |:]+'?ID input box'?[^]]*\\].*741 escape carriage return" "$ORCA_LOG" ||
    fail "the ID box's change notice did not carry the entry in words"
# Nothing Orca was told, in events or answers, held a private-use character.
if grep -nP '[\x{E000}-\x{F8FF}]' "$ORCA_LOG" >"$E2E_WORK/private-use" 2>/dev/null; then
    fail "private-use characters reached Orca: $(head -n 3 "$E2E_WORK/private-use")"
fi
