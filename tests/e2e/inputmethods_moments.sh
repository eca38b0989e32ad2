#!/usr/bin/env bash
# Keys typed while an input method switches, with a real daemon (fcitx5 or
# IBus): cardbox under GBK, whose ID box asks for an input method that is
# not installed, so that its switch goes to the start-up one, the keyboard
# layout. At the moments that matter, an entry is typed and must arrive
# exactly, in order: plain where the input method was off for the control,
# converted only where the person turned it on:
#  - a reader's card (letters among its digits) right as the window takes
#    the focus at start, at once and 50 and 200 ms later;
#  - the same right after the focus comes back from another program;
#  - "zhongwen" and Space right after the person turns Pinyin on (Ctrl+Space
#    with fcitx5, the engine set as a panel does with IBus), at once as the
#    window takes the focus and a second later: 中文.
# Each moment Reps times quiet, then Reps times beside two CPU hogs. Prints
# the wrong entries per moment and how long keys waited for the switch (the
# longest, and the median); fails if any entry was wrong.
# Usage: inputmethods_moments.sh fcitx5|ibus <cardbox> <keylog> [<reps>]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/inputmethods_lib.sh"
FRAMEWORK=$1
CARDBOX=$2
KEYLOG=$3
REPS=${4:-${IM_MOMENTS_REPS:-2}}
CARD=0a1b2c3d4e5f
declare -A WRONG=()
export VCL_KEY_HOLD_LOG="$E2E_WORK/key-hold.log"

start_inputmethod_session
case "$FRAMEWORK" in
fcitx5) start_fcitx5 no ;;
ibus) start_ibus no ;;
*) fail "usage: inputmethods_moments.sh fcitx5|ibus <cardbox> <keylog> [<reps>]" ;;
esac

# The person turns Pinyin on for the focused program.
pinyin_on() {
    if [ "$FRAMEWORK" = fcitx5 ]; then
        xdotool key ctrl+space
    else
        ibus_set_engine libpinyin
    fi
}

# Back to the layout for the next entry (IBus's engine is every program's).
layout_again() {
    [ "$FRAMEWORK" = fcitx5 ] || ibus_set_engine xkb:us::eng
}

# Sends Return and notes whether cardbox's message holds Expected; the
# message is closed again.
entry_is() {
    local moment=$1 expected=$2 shown
    xdotool key Return
    if ! wait_until 20 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = cardbox ]'; then
        echo "$moment: no message"
        WRONG[$moment]=$((${WRONG[$moment]:-0} + 1))
        return
    fi
    shown=$(copy_active) || fail "$moment: the message box gave nothing to copy"
    if [ "$shown" != "$(box_text cardbox "UID: $expected"$'\r')" ]; then
        echo "$moment: $(sed -n 4p <<<"$shown" | tr -d '\r')"
        WRONG[$moment]=$((${WRONG[$moment]:-0} + 1))
    fi
    xdotool key Return
    wait_for_active "$CARDBOX_TITLE"
}

# Starts cardbox under GBK and waits until its window is the active one.
start_cardbox() {
    LC_ALL=zh_CN.GBK start_program "$CARDBOX"
    CARDBOX_PID=$LAST_PID
    CARDBOX_WINDOW=$(find_window "$CARDBOX_WINDOW_NAME")
    wait_for_active "$CARDBOX_TITLE"
}

# The moments, once each; Load names the load for the counts.
moments() {
    local load=$1 delay moment
    for delay in 0 50 200; do
        moment="card at start +${delay}ms, $load"
        start_cardbox
        sleep "$(awk -v ms="$delay" 'BEGIN {print ms / 1000}')"
        xdotool type --delay 5 "$CARD"
        entry_is "$moment" "$CARD"
        stop_programs "$CARDBOX_PID"
    done

    moment="card as the focus comes back, $load"
    start_cardbox
    start_program "$KEYLOG"
    keylog_pid=$LAST_PID
    wait_for_active keylog
    xdotool windowactivate "$CARDBOX_WINDOW"
    wait_for_active "$CARDBOX_TITLE"
    xdotool type --delay 5 "$CARD"
    entry_is "$moment" "$CARD"
    stop_programs "$keylog_pid" "$CARDBOX_PID"

    for delay in 0 1000; do
        moment="pinyin turned on +${delay}ms, $load"
        start_cardbox
        sleep "$(awk -v ms="$delay" 'BEGIN {print ms / 1000}')"
        pinyin_on
        xdotool type --delay 50 zhongwen
        xdotool key space
        # The daemon commits 中文 on its own time.
        sleep 2
        entry_is "$moment" 中文
        stop_programs "$CARDBOX_PID"
        layout_again
    done
}

for ((rep = 0; rep < REPS; rep++)); do moments quiet; done
start_hogs
for ((rep = 0; rep < REPS; rep++)); do moments "two hogs"; done
stop_hogs

wrong=0
echo "wrong entries of $REPS with $FRAMEWORK:"
for moment in "card at start +0ms" "card at start +50ms" "card at start +200ms" "card as the focus comes back" \
    "pinyin turned on +0ms" "pinyin turned on +1000ms"; do
    for load in quiet "two hogs"; do
        count=${WRONG["$moment, $load"]:-0}
        echo "  $moment, $load: $count"
        wrong=$((wrong + count))
    done
done
if [ -s "$VCL_KEY_HOLD_LOG" ]; then
    sort -n -k4 "$VCL_KEY_HOLD_LOG" | awk '{ms[NR] = $4} END {
        printf "keys waited for the switch %d times: longest %d ms, median %d ms\n", NR, ms[NR], ms[int((NR + 1) / 2)] }'
else
    echo "no key waited for a switch"
fi
[ "$wrong" -eq 0 ] || fail "$wrong entries were wrong"
