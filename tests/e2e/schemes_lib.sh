# Shared by the end-to-end tests of colour schemes: both programs and a
# message box, measured in screenshots (xshot --contrast gives a
# rectangle's commonest colour and the highest WCAG contrast ratio against
# it). Sourced after lib.sh; needs CARDBOX, CARDWATCH and XSHOT.

# Places in the client areas at 96 dpi, as the form descriptions and the
# message box lay them out: "left top width height".
CARDBOX_LABEL="8 16 241 13"     # Label4, "Read the card..."
CARDBOX_ENTRY="51 67 91 15"     # the ID box's text
CARDBOX_BLOCKS="44 263 38 9"    # ESC and CR after "1#: 741" in the list
CARDWATCH_LABEL="176 40 273 13" # Label1
BOX_TEXT="13 12 42 12"          # "UID: 741" in the message
BOX_BLOCKS="57 14 36 8"         # its ESC and CR

# "x y width height" of a window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# Prints "#background ratio" for the rectangle Place of Window's client area,
# or of the whole of it.
measure() {
    local window=$1 place=${2:-} x y w h px py pw ph
    read -r x y w h < <(client_geometry "$window")
    if [ -n "$place" ]; then
        read -r px py pw ph <<<"$place"
        "$XSHOT" --contrast $((x + px)) $((y + py)) "$pw" "$ph"
    else
        "$XSHOT" --contrast "$x" "$y" "$w" "$h"
    fi
}

# check <scheme> <what> <"#background ratio"> <background wanted or ""> <least ratio>
check() {
    local scheme=$1 what=$2 background ratio
    read -r background ratio <<<"$3"
    echo "$scheme: $what on $background, contrast $ratio"
    [ -z "$4" ] || [ "$background" = "$4" ] || fail "$scheme: $what lies on $background, not the scheme's $4"
    awk -v r="$ratio" -v least="$5" 'BEGIN {exit !(r >= least)}' ||
        fail "$scheme: $what has a contrast of $ratio against $background, under $5"
}

# Types a card into the active cardbox and waits for its message box;
# prints the box's window.
read_card_into_cardbox() {
    xdotool type --delay 20 741
    xdotool key Escape Return
    wait_for_active cardbox
    xdotool getactivewindow
}

# Both programs and the message under Scheme, started with the Environment
# (a command prefix, such as env NAME=value...): the windows' background
# is Face (not checked where it is empty), the message box's is the same
# as the form's (both are clBtnFace), and labels, the ID box, the message
# and the control blocks have at least the Least contrast.
# Usage: check_scheme <scheme> <face> <least> <environment>...
check_scheme() {
    local scheme=$1 face=$2 least=$3 window box boxface
    shift 3
    mkdir -p "$E2E_ARTIFACTS"
    start_program "$@" "$CARDBOX"
    window=$(find_window "$CARDBOX_WINDOW_NAME")
    wait_for_active "$CARDBOX_TITLE"
    box=$(read_card_into_cardbox)
    sleep 0.3
    boxface=$(measure "$box" | cut -d' ' -f1)
    check "$scheme" "the message box" "$(measure "$box")" "$face" 1
    check "$scheme" "the message" "$(measure "$box" "$BOX_TEXT")" "$boxface" "$least"
    check "$scheme" "the message's control blocks" "$(measure "$box" "$BOX_BLOCKS")" "" "$least"
    assert_eq "$scheme: the message" "$(box_text cardbox $'UID: 741\e\r')" "$(copy_active)"
    [ "$scheme" = none ] || "$XSHOT" "$E2E_ARTIFACTS/schemes-message-$scheme.png" $(outer_geometry "$box")
    xdotool key Return
    wait_for_active "$CARDBOX_TITLE"
    xdotool type --delay 20 852
    sleep 0.3
    [ "$scheme" = none ] || "$XSHOT" "$E2E_ARTIFACTS/schemes-cardbox-$scheme.png" $(outer_geometry "$window")
    check "$scheme" "cardbox" "$(measure "$window")" "$boxface" 1
    check "$scheme" "cardbox's Label4" "$(measure "$window" "$CARDBOX_LABEL")" "$boxface" "$least"
    check "$scheme" "the ID box's text" "$(measure "$window" "$CARDBOX_ENTRY")" "" "$least"
    check "$scheme" "the list's control blocks" "$(measure "$window" "$CARDBOX_BLOCKS")" "" "$least"
    stop_programs "$LAST_PID"

    start_program "$@" "$CARDWATCH"
    window=$(find_window "$CARDWATCH_WINDOW_NAME")
    wait_for_active "$CARDWATCH_TITLE"
    sleep 0.3
    [ "$scheme" = none ] || "$XSHOT" "$E2E_ARTIFACTS/schemes-cardwatch-$scheme.png" $(outer_geometry "$window")
    check "$scheme" "cardwatch" "$(measure "$window")" "$boxface" 1
    check "$scheme" "cardwatch's Label1" "$(measure "$window" "$CARDWATCH_LABEL")" "$boxface" "$least"
    stop_programs "$LAST_PID"
}
