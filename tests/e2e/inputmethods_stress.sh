#!/usr/bin/env bash
# Input-method switching on a busy machine, with a real daemon (fcitx5 or
# IBus): cardbox, under GBK, switches its ID box to the input method of its
# ImeName; another program, keylog, starts on the keyboard layout. The focus
# goes back and forth between them, Cycles times in each shape:
#  - keylog already running, two CPU hogs;
#  - keylog started anew for each visit, two CPU hogs;
#  - keylog running, cardbox at nice 19 and starved by the hogs;
#  - no load, keylog taking the focus within 0.2 s of cardbox's window
#    appearing, cardbox started anew each time (a fifth as many).
# After each visit keylog's input method must be its own, the layout, and a
# letter typed there must arrive as a letter. Counts what went wrong and
# fails at the end if anything did; a visit in which cardbox did not switch
# (the library leaves a switch it cannot make safely) is counted, not failed.
# Usage: inputmethods_stress.sh fcitx5|ibus <cardbox> <keylog> [<cycles>]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/inputmethods_lib.sh"
FRAMEWORK=$1
CARDBOX=$2
KEYLOG=$3
CYCLES=${4:-${IM_STRESS_CYCLES:-20}}
WRONG_TOTAL=0

start_inputmethod_session
case "$FRAMEWORK" in
fcitx5)
    start_fcitx5 yes
    SWITCHED=sogoupinyin LAYOUT=keyboard-us
    ;;
ibus)
    start_ibus yes
    SWITCHED=libpinyin LAYOUT=xkb:us::eng
    ;;
*) fail "usage: inputmethods_stress.sh fcitx5|ibus <cardbox> <keylog> [<cycles>]" ;;
esac

current_method() {
    if [ "$FRAMEWORK" = fcitx5 ]; then fcitx_current; else ibus_current; fi
}

method_is() {
    [ "$(current_method)" = "$1" ]
}

# fcitx5's current input method is that of the context in front, so keylog's
# own is read between two looks that show keylog's context alone in focus
# (a starved cardbox may still have its own in focus for a while). Fails
# if fcitx5 does not show that within 10 s.
keylog_method() {
    local deadline=$((SECONDS + 10)) seen
    until [ "$SECONDS" -ge "$deadline" ]; do
        if only_keylog_focused; then
            seen=$(fcitx_current)
            only_keylog_focused && echo "$seen" && return 0
        fi
        sleep 0.05
    done
    return 1
}

only_keylog_focused() {
    local focused
    focused=$(fcitx_call DebugInfo | grep 'focus:1') || return 1
    [ "$(grep -c . <<<"$focused")" -eq 1 ] && grep -q 'program:keylog ' <<<"$focused"
}

# Whether the daemon has Program's input context in focus (IBus does not
# say whose; one program is focused at a time here).
focused_on() {
    "$IM_HAS_CONTEXT" "$1"
}

# Puts keylog, which has the focus, back on the layout after a visit that
# left it switched, so that the next visit starts as the first did.
reset_keylog() {
    xdotool key Escape
    if [ "$FRAMEWORK" = fcitx5 ]; then
        fcitx_call SetCurrentIM "string:$LAYOUT" >/dev/null
    else
        ibus_set_engine "$LAYOUT"
    fi
}

# Checks keylog, which has just taken the focus from cardbox: its input
# method is the layout, a letter typed arrives as a letter, and the method
# is still the layout after it. IBus has one engine for every program, and
# cardbox puts the start-up one back as its window goes, so there the test
# waits for it. Returns 1, saying why, if not.
check_keylog() {
    local when=$1 title seen
    if [ "$FRAMEWORK" = fcitx5 ]; then
        seen=$(keylog_method) || fail "$when: fcitx5 never showed keylog's input context alone in focus" \
            "(the active window: '$(active_window_name)'; $(fcitx_call DebugInfo | grep -c 'focus:1') in focus)"
    else
        # Qt does not tell IBus of a focus that comes back within its
        # 100 ms, so keylog's context need not be the focused one here.
        wait_until 5 method_is "$LAYOUT" || true
        seen=$(current_method)
    fi
    if [ "$seen" != "$LAYOUT" ]; then
        echo "$when: keylog's input method is '$seen', not '$LAYOUT'"
        reset_keylog
        return 1
    fi
    title=$(xdotool getwindowname "$KEYLOG_WINDOW")
    xdotool type a
    if ! wait_until 5 sh -c '[ "$(xdotool getwindowname "$1")" = "$2 61" ]' _ "$KEYLOG_WINDOW" "$title"; then
        echo "$when: the letter typed in keylog did not arrive (its input method: '$(current_method)')"
        reset_keylog
        return 1
    fi
    seen=$([ "$FRAMEWORK" = fcitx5 ] && keylog_method || current_method)
    if [ "$seen" != "$LAYOUT" ]; then
        echo "$when: keylog's input method became '$seen' after the letter"
        reset_keylog
        return 1
    fi
}

# Activates cardbox's window and waits for its switch; returns 1 if the
# switch was not made.
visit_cardbox() {
    xdotool windowactivate "$CARDBOX_WINDOW"
    wait_for_active "$CARDBOX_TITLE"
    wait_until 10 cardbox_switched
}

cardbox_switched() {
    focused_on cardbox && method_is "$SWITCHED"
}

# Activates keylog's window; true once it is the active one.
activate_keylog() {
    xdotool windowactivate "$KEYLOG_WINDOW"
    [ "$(xdotool getactivewindow)" = "$KEYLOG_WINDOW" ]
}

start_keylog() {
    start_program "$KEYLOG"
    KEYLOG_PID=$LAST_PID
    KEYLOG_WINDOW=$(find_window '^keylog')
    wait_for_active keylog
}

start_cardbox() {
    LC_ALL=zh_CN.GBK start_program ${NICE:+nice -n "$NICE"} "$CARDBOX"
    CARDBOX_PID=$LAST_PID
    CARDBOX_WINDOW=$(find_window "$CARDBOX_WINDOW_NAME")
    wait_for_active "$CARDBOX_TITLE"
}

# Prints the counts of a shape and adds its wrong visits to the total.
report() {
    echo "$FRAMEWORK, $1: $2 visits, $3 left keylog switched, $4 switches not made"
    WRONG_TOTAL=$((WRONG_TOTAL + $3))
}

# Shape: keylog running (Fresh: started anew each visit), cardbox at nice
# Nice (empty: as the hogs).
run_shape() {
    local name=$1 fresh=$2 i wrong=0 unmade=0
    NICE=$3 start_cardbox
    wait_until 10 cardbox_switched || fail "$name: cardbox did not switch its ID box to $SWITCHED"
    [ "$fresh" = yes ] || start_keylog
    start_hogs
    for ((i = 1; i <= CYCLES; i++)); do
        if ! visit_cardbox; then
            unmade=$((unmade + 1))
        fi
        if [ "$fresh" = yes ]; then
            start_keylog
            check_keylog "$name, visit $i" || wrong=$((wrong + 1))
            stop_programs "$KEYLOG_PID"
        else
            wait_until 10 activate_keylog || fail "$name: keylog did not become active"
            check_keylog "$name, visit $i" || wrong=$((wrong + 1))
        fi
    done
    stop_hogs
    [ "$fresh" = yes ] || stop_programs "$KEYLOG_PID"
    stop_programs "$CARDBOX_PID"
    report "$name" "$CYCLES" "$wrong" "$unmade"
}

# Shape: no load, cardbox started anew each time, keylog taking the focus
# within 0.2 s of cardbox's window appearing. cardbox keeps trying its
# switch while Qt says its control has the focus, so the test waits out
# that time before it looks, and looks again once cardbox has ended.
run_early_focus() {
    local name="keylog focused within 0.2 s of cardbox's window, no load" i wrong=0 starts=$((CYCLES / 5 + 1))
    start_keylog
    for ((i = 1; i <= starts; i++)); do
        LC_ALL=zh_CN.GBK start_program "$CARDBOX"
        CARDBOX_PID=$LAST_PID
        wait_until 10 xdotool search --onlyvisible --name "$CARDBOX_WINDOW_NAME" ||
            fail "$name: cardbox's window did not appear"
        sleep "0.$((RANDOM % 20 / 10))$((RANDOM % 10))"
        # openbox may give the focus to cardbox's new window after that.
        wait_until 10 activate_keylog || fail "$name, start $i: keylog did not become active"
        sleep 1.5
        if check_keylog "$name, start $i"; then
            stop_programs "$CARDBOX_PID"
            check_keylog "$name, start $i, cardbox ended" || wrong=$((wrong + 1))
        else
            wrong=$((wrong + 1))
            stop_programs "$CARDBOX_PID"
        fi
    done
    stop_programs "$KEYLOG_PID"
    report "$name" "$starts" "$wrong" 0
}

# IM_STRESS_SHAPES picks shapes by number (1 to 4), for a closer look.
shapes=${IM_STRESS_SHAPES:-1234}
[[ $shapes != *1* ]] || run_shape "keylog running, 2 CPU hogs" no ""
[[ $shapes != *2* ]] || run_shape "keylog started anew each visit, 2 CPU hogs" yes ""
[[ $shapes != *3* ]] || run_shape "keylog running, cardbox at nice 19 starved by 2 CPU hogs" no 19
[[ $shapes != *4* ]] || run_early_focus

[ "$WRONG_TOTAL" -eq 0 ] || fail "$FRAMEWORK: $WRONG_TOTAL visits left keylog switched"
