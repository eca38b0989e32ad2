#!/usr/bin/env bash
# Pictures of both windows and a message box under Wine, at 96 and 144
# pixels per inch and under a high-contrast scheme of Windows' system
# colours, in <build>/screenshots/; at 144 the windows must have grown with
# their text and lie whole on the screen.
# Usage: screenshots.sh <Windows build folder>     (XSHOT: the screenshot tool)
. "$(dirname "$0")/winelib.sh"
[ -n "$XSHOT" ] || { echo "not run: no screenshot tool (XSHOT); scripts/test gives it" >&2; exit 0; }
pictures="$WINDOWS_BUILD/screenshots"
mkdir -p "$pictures"

# Windows' high-contrast black: white text on black, yellow selections.
high_contrast() {
    local entry
    for entry in 'Window 0 0 0' 'WindowText 255 255 255' 'ButtonFace 0 0 0' 'ButtonText 255 255 255' \
        'Highlight 128 0 128' 'HighlightText 255 255 255' 'ActiveTitle 128 0 128' 'TitleText 255 255 255' \
        'Background 0 0 0' 'ButtonShadow 128 128 128' 'ButtonHilight 255 255 255' 'GrayText 0 255 0'; do
        wine_quietly reg add 'HKCU\Control Panel\Colors' /v "${entry%% *}" /t REG_SZ /d "${entry#* }" /f
    done
    wineserver -w
}

# Shoots Program's window titled Title and its message box after typing 741,
# Esc and Enter, as <name>-<suffix>.png and message-<suffix>.png.
shoot() {
    local exe=$1 title=$2 name=$3 suffix=$4 window geometry
    start_exe "$exe"
    window=$(find_window "^${title%% (*} ")
    wait_for_active "$title"
    sleep 0.5
    read -r left top width height <<<"$(outer_geometry "$window")"
    [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le 1280 ] && [ $((top + height)) -le 1024 ] ||
        fail "$name at $suffix: the window ($left $top $width $height) leaves the screen"
    "$XSHOT" "$pictures/$name-$suffix.png" "$left" "$top" "$width" "$height"
    widths[$name-$suffix]=$width
    xdotool type --delay 20 741
    xdotool key Escape Return
    wait_for_active "$name"
    sleep 0.5
    geometry=$(outer_geometry "$(xdotool getactivewindow)")
    # shellcheck disable=SC2086
    "$XSHOT" "$pictures/message-$name-$suffix.png" $geometry
    xdotool key Return
    wait_for_active "$title"
    sleep 0.3
    "$XSHOT" "$pictures/$name-$suffix-after.png" "$left" "$top" "$width" "$height"
    stop_programs "$LAST_PID"
    wait_for_wine
}

declare -A widths
start_x
for dpi in 96 144; do
    rm -rf "$WINEPREFIX"
    make_prefix "$dpi"
    shoot "$CARDBOX_EXE" "$CARDBOX_TITLE" cardbox "${dpi}dpi"
    shoot "$CARDWATCH_EXE" "$CARDWATCH_TITLE" cardwatch "${dpi}dpi"
done
for name in cardbox cardwatch; do
    [ "${widths[$name-144dpi]}" -gt $((${widths[$name-96dpi]} * 5 / 4)) ] ||
        fail "$name did not grow at 144 dpi: ${widths[$name-144dpi]} px wide, ${widths[$name-96dpi]} at 96"
done
high_contrast
shoot "$CARDBOX_EXE" "$CARDBOX_TITLE" cardbox high-contrast
shoot "$CARDWATCH_EXE" "$CARDWATCH_TITLE" cardwatch high-contrast
echo "PASS: pictures in $pictures"
