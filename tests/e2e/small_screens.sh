#!/usr/bin/env bash
# Both programs on a screen of Size (1024x768, say), under a dock that
# reserves Dock pixels at its foot where given: each window opens at its
# designed place where the work area holds it, else moved the least
# distance that puts it whole there, at its designed size. The first start
# knows no frame yet and fits the window with the classic one, a few pixels
# larger than openbox's, where it then stays; the next start, with the
# frame remembered, lies exactly the least distance in.
# Usage: small_screens.sh <cardbox> <cardwatch> <xshot> <size> [<dock>]
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
export E2E_SCREEN=$4
DOCK=${5:-}

start_x
[ -z "$DOCK" ] || start_dock "$DOCK"
area=$(work_area)

# Starts Program twice and checks its window each time: check_program
# <program> <title> <designed left top width height>.
check_program() {
    local program=$1 title=$2 left=$3 top=$4 width=$5 height=$6 window start expected
    for start in first next; do
        start_program "$program"
        window=$(find_window "^${title%% *} ")
        wait_for_active "$title"
        if [ "$start" = first ]; then
            # Until framed, the client area is the designed outer size, and
            # the classic frame, 8 by 27, is taken to lie around it.
            expected=$(least_distance_place "$left" "$top" $((width + 8)) $((height + 27)) "$area")
        else
            expected=$(least_distance_place "$left" "$top" "$width" "$height" "$area")
        fi
        assert_outer_geometry "$(basename "$program")'s window on its $start start, in the work area $area" \
            "$window" "$expected $width $height"
        if [ "$start" = next ]; then
            mkdir -p "$E2E_ARTIFACTS"
            "$XSHOT" "$E2E_ARTIFACTS/small-screen-$E2E_SCREEN${DOCK:+-dock$DOCK}-$(basename "$program").png" >/dev/null
        fi
        stop_programs "$LAST_PID"
    done
}

check_program "$CARDBOX" "$CARDBOX_TITLE" 517 184 599 387
check_program "$CARDWATCH" "$CARDWATCH_TITLE" 395 134 604 321
