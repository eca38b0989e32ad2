#!/usr/bin/env bash
# Both programs under Wine on a screen of Size (1024x768, say), under a
# dock that reserves Dock pixels at its foot where given: each window opens
# at its designed place where the work area holds it, else moved the least
# distance that puts it whole there, at its designed size (taller by what
# Wine's title bar adds to the classic one).
# Usage: small_screens.sh <Windows build folder> <size> [<dock>]
. "$(dirname "$0")/winelib.sh"
export E2E_SCREEN=$2
DOCK=${3:-}

start_x
[ -z "$DOCK" ] || start_dock "$DOCK"
area=$(work_area)
make_prefix

# check_program <exe> <title> <designed left top width height>
check_program() {
    local exe=$1 title=$2 window width height
    start_exe "$exe"
    window=$(find_window "^${title%% *} ")
    wait_for_active "$title"
    read -r _ _ width height <<<"$(expected_outer "$window" "${@:3}")"
    assert_outer_geometry "$(basename "$exe")'s window in the work area $area" "$window" \
        "$(least_distance_place "$3" "$4" "$width" "$height" "$area") $width $height"
    if [ -n "$XSHOT" ]; then
        mkdir -p "$E2E_ARTIFACTS"
        "$XSHOT" "$E2E_ARTIFACTS/small-screen-$E2E_SCREEN${DOCK:+-dock$DOCK}-$(basename "$exe").png" >/dev/null
    fi
    stop_programs "$LAST_PID"
    wait_for_wine
}

check_program "$CARDBOX_EXE" "$CARDBOX_TITLE" 517 184 599 387
check_program "$CARDWATCH_EXE" "$CARDWATCH_TITLE" 395 134 604 321
