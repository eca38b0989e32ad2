#!/usr/bin/env bash
# A laptop's 2x panel beside a 1x monitor: sway with two outputs, the first
# at scale 1 and the second at scale 2, and cardbox as a native Wayland
# client. Opened on either output, moved from one to the other and back,
# and with a message box on the scale-2 one, the text is drawn for the
# output it is on (at 150 % too): Label4's glyphs are about 9 pixels high at 1x and twice
# that at 2x, never 1x glyphs spread out to 2x advances. Each case leaves a
# screenshot in build/e2e-artifacts/.
# Usage: mixed_outputs.sh <cardbox> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
CARDBOX=$1
XSHOT=$2

# Label4, "Read the card and the UID will show here", at 8, 16 in the
# client area; the message's "UID: 741" at 13, 12 in the box's.
LABEL="8 16 241 13"
MESSAGE="10 12 46 12"

# Measures how high the glyphs are in the place Place ("left top width
# height") of the focused window, as grim renders it (at the scale of the
# output it is on), and keeps the picture as Name.
glyph_height() {
    local name=$1 left top width height x y
    read -r left top width height <<<"$2"
    read -r x y < <(swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) |
        "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
    grim -g "$((x + left)),$((y + top)) ${width}x$height" "$E2E_WORK/$name.png"
    mkdir -p "$E2E_ARTIFACTS"
    cp "$E2E_WORK/$name.png" "$E2E_ARTIFACTS/mixed-$name.png"
    "$XSHOT" --ink-height "$E2E_WORK/$name.png"
}

# check_scale <what> <scale> <glyph height>
check_scale() {
    echo "$1: glyphs $3 px high at scale $2"
    if [ "$2" = 2 ]; then
        [ "$3" -ge 14 ] || fail "$1: glyphs $3 px high on the scale-2 output, drawn for 1x"
    elif [ "$2" = 1.5 ]; then
        [ "$3" -ge 11 ] || fail "$1: glyphs $3 px high on the scale-1.5 output, drawn for 1x"
    else
        [ "$3" -ge 7 ] && [ "$3" -le 11 ] || fail "$1: glyphs $3 px high on the scale-1 output"
    fi
}

# Moves the focused window to Output and waits until it is drawn there.
move_to() {
    swaymsg "[title=\"^RFID\"] move container to output $1" >/dev/null
    swaymsg "focus output $1" >/dev/null
    wait_for_focused "$CARDBOX_TITLE"
    sleep 0.5
}

start_sway
swaymsg "output HEADLESS-1 resolution 1280x1024 position 0 0 scale 1" >/dev/null
swaymsg create_output >/dev/null
wait_until 5 sh -c 'swaymsg -t get_outputs | jq -e ".[] | select(.name == \"HEADLESS-2\")"' ||
    fail "sway made no second output"
swaymsg "output HEADLESS-2 resolution 2560x2048 position 1280 0 scale 2" >/dev/null

# Opened on the scale-1 output, moved to the scale-2 one and back.
swaymsg "focus output HEADLESS-1" >/dev/null
start_program env -u DISPLAY "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
sleep 0.5
check_scale "opened on the 1x output" 1 "$(glyph_height opened-1x "$LABEL")"
move_to HEADLESS-2
check_scale "moved to the 2x output" 2 "$(glyph_height moved-2x "$LABEL")"
move_to HEADLESS-1
check_scale "moved back to the 1x output" 1 "$(glyph_height moved-back-1x "$LABEL")"
stop_programs "$LAST_PID"

# Opened on the scale-2 output while the scale-1 one is the first, and a
# message box there.
swaymsg "focus output HEADLESS-2" >/dev/null
start_program env -u DISPLAY "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
sleep 0.5
check_scale "opened on the 2x output" 2 "$(glyph_height opened-2x "$LABEL")"
wtype 741 -k Return
wait_for_focused cardbox
sleep 0.5
check_scale "a message box on the 2x output" 2 "$(glyph_height message-2x "$MESSAGE")"
assert_eq "message on the 2x output" "$(box_text cardbox $'UID: 741\r')" "$(copy_focused wl-paste)"
wtype -k Return
wait_for_focused "$CARDBOX_TITLE"
stop_programs "$LAST_PID"

# The second output at 150 %: Qt 6.8 draws there at 1.5 itself, Qt 6.4 at 2
# for the compositor to shrink; either way not at 1x.
swaymsg "output HEADLESS-2 scale 1.5" >/dev/null
swaymsg "focus output HEADLESS-2" >/dev/null
start_program env -u DISPLAY "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
sleep 0.5
check_scale "opened on the 1.5x output" 1.5 "$(glyph_height opened-1.5x "$LABEL")"
move_to HEADLESS-1
check_scale "moved from the 1.5x output to the 1x one" 1 "$(glyph_height moved-1x-from-1.5x "$LABEL")"
move_to HEADLESS-2
check_scale "moved back to the 1.5x output" 1.5 "$(glyph_height moved-back-1.5x "$LABEL")"
stop_programs "$LAST_PID"
