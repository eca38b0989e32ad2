# Shared by the end-to-end tests: a private X server with a window manager,
# programs started in it, keys from xdotool, and what to read back.
# Each test is a bash script that sources this file.

set -euo pipefail

E2E_NAME=$(basename "$0" .sh)
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$E2E_NAME.XXXXXX")
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$PWD/e2e-artifacts}
E2E_PIDS=()
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# What the programs remember between starts stays with the test.
export XDG_CACHE_HOME="$E2E_WORK/cache"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# The project's facts the tests of every language share: the forms' own
# texts from their form descriptions, the rest from tests/facts.json.
E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
form_caption() {
    sed -n "s/^  Caption = '\(.*\)'\$/\1/p" "$E2E_SOURCE/$1/TestKeyPressed.dfm" | head -n 1
}
fact() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8"))[sys.argv[2]], end="")' \
        "$E2E_SOURCE/tests/facts.json" "$1"
}
# The main windows' titles, and patterns that find them (xdotool search).
CARDBOX_TITLE=$(form_caption cardbox)
CARDWATCH_TITLE=$(form_caption cardwatch)
as_pattern() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g'; }
CARDBOX_WINDOW_NAME="^$(as_pattern "$CARDBOX_TITLE")"
CARDWATCH_WINDOW_NAME="^$(as_pattern "$CARDWATCH_TITLE")"
BOX_RULE=$(fact box_rule)
BOX_BUTTON=$(fact box_button)

fail() {
    echo "FAIL: $* (on display ${DISPLAY:-none})" >&2
    exit 1
}

e2e_cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -n "${DISPLAY:-}" ] && [ -n "${XSHOT:-}" ]; then
        mkdir -p "$E2E_ARTIFACTS"
        "$XSHOT" "$E2E_ARTIFACTS/$E2E_NAME.png" >/dev/null 2>&1 &&
            echo "screenshot: $E2E_ARTIFACTS/$E2E_NAME.png" >&2 || true
        echo "--- windows on $DISPLAY" >&2
        xwininfo -root -tree 2>&1 | grep -E '^ +0x' | head -n 15 >&2 || true
    fi
    # The programs' and servers' own words, also where the test had no X
    # display of its own (under a Wayland compositor).
    if [ "$status" -ne 0 ]; then
        for log in "$E2E_WORK"/*.log; do
            [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
        done
    fi
    stop_everything
    # What a test started outside its own process tree, a daemon that
    # detached, it ends itself (stop_detached, where it defines one).
    if declare -F stop_detached >/dev/null; then stop_detached; fi
    # E2E_KEEP=1 keeps the test's folder, logs and all, for a closer look.
    if [ -n "${E2E_KEEP:-}" ]; then echo "kept: $E2E_WORK" >&2; else rm -rf "$E2E_WORK"; fi
    exit "$status"
}
trap e2e_cleanup EXIT

# The processes descended from this test, but for itself.
descendants() {
    ps -e -o pid= -o ppid= | awk -v root=$$ '
        {parent[$1] = $2; order[NR] = $1}
        END {
            found[root] = 1
            do {
                more = 0
                for (i = 1; i <= NR; i++) {
                    p = order[i]
                    if (!(p in found) && (parent[p] in found)) {found[p] = 1; more = 1}
                }
            } while (more)
            for (i = 1; i <= NR; i++) if (order[i] != root && order[i] in found) print order[i]
        }'
}

# When process Pid began, in clock ticks since boot; nothing once it has
# gone. A PID is given again once its process has ended and been reaped, on
# a busy machine within a minute, so a PID with its start time names one
# process.
start_time() {
    local stat fields
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]}"
}

# Whether process Pid is still the one that began at Start.
same_process() {
    [ -n "$2" ] && [ "$(start_time "$1")" = "$2" ]
}

# Ends every process the test started, and theirs: SIGTERM to what it
# started, last started first (a window manager after its windows), so
# that each can close what it opened; after 5 seconds, SIGKILL to anything
# of the test still there, also what a stuck process left behind. Only
# processes of the test's family as it was when this began get a signal: a
# PID of one that ended earlier may belong to another test's process now.
stop_everything() {
    local pid i deadline=$((SECONDS + 5))
    local -A started=()
    for pid in $(descendants); do
        started[$pid]=$(start_time "$pid")
    done
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        if same_process "$pid" "${started[$pid]:-}"; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "${!started[@]}"; do
        while same_process "$pid" "${started[$pid]}" && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.05
        done
    done
    for pid in "${!started[@]}"; do
        if same_process "$pid" "${started[$pid]}"; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}

# Signals each of Pids that is still a process of this test's family
# (kill's arguments: a signal first, if any, then the Pids); one that has
# ended is left alone, its PID perhaps another's by now.
signal_own() {
    local signal=() pid family
    [[ "${1:-}" != -* ]] || { signal=("$1"); shift; }
    family=" $(descendants | paste -sd ' ') "
    for pid in "$@"; do
        [[ "$family" != *" $pid "* ]] || kill "${signal[@]}" "$pid" 2>/dev/null || true
    done
}

# Polls Command until it succeeds, at most Seconds.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Starts Xvfb on a free display, and openbox on it: without a window
# manager the focus is not given back when a modal box closes. The screen
# is E2E_SCREEN pixels wide and high (1280x1024 unless given).
start_x() {
    start_xvfb
    start_openbox
    # openbox announces itself before it manages windows, and a window
    # mapped while it starts up can stay unmanaged: wait until a probe
    # window mapped after that gets its frame.
    local attempt probe framed
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        xmessage -title e2e-probe probe >>"$E2E_WORK/probe.log" 2>&1 &
        probe=$!
        framed=0
        wait_until 3 sh -c 'xprop -id "$(xdotool search --name "^e2e-probe\$" | head -n 1)" _NET_FRAME_EXTENTS |
            grep -q =' && framed=1
        # The probe may be gone already (it says why in probe.log).
        signal_own "$probe"
        wait "$probe" 2>/dev/null || true
        [ "$framed" -eq 1 ] && return 0
    done
    x_server_state "$XVFB_PID" "$XVFB_STARTED" "${DISPLAY#:}"
    fail "openbox does not manage windows: $X_SERVER_STATE"
}

# A private Xvfb alone, as DISPLAY; XVFB_PID and XVFB_STARTED tell it. It
# does not reset when its last client leaves, as a session's server does
# not: a program's probe of the display, the only client for a moment,
# would otherwise reset it under the window manager starting beside it.
start_xvfb() {
    local display_file
    display_file=$(mktemp "$E2E_WORK/display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$display_file" \
        2>>"$E2E_WORK/xvfb.log" &
    E2E_PIDS+=($!)
    XVFB_PID=$!
    XVFB_STARTED=$(start_time "$XVFB_PID")
    wait_until 10 test -s "$display_file" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$display_file")"
    # The window manager and the programs started next find it answering.
    wait_until 10 xdpyinfo >/dev/null 2>&1 || fail "Xvfb at $DISPLAY does not answer"
}

# openbox on DISPLAY, not waited for; OPENBOX_RC, if set, is its
# configuration.
start_openbox() {
    openbox ${OPENBOX_RC:+--config-file "$OPENBOX_RC"} >>"$E2E_WORK/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    OPENBOX_PID=$!
}

# Whether the X server Pid, begun at Start, of display Number runs and
# listens there, or how it ended, in X_SERVER_STATE: only this shell can
# wait for its child. The shell reaps it as it ends, so its PID may be
# another process's by now.
x_server_state() {
    local status=0
    if same_process "$1" "$2"; then
        X_SERVER_STATE="Xvfb runs, with $(grep -c "@/tmp/.X11-unix/X$3\$" /proc/net/unix) socket(s) at :$3"
    else
        wait "$1" 2>/dev/null || status=$?
        X_SERVER_STATE="Xvfb ended with status $status"
    fi
}

# Starts Program (with its arguments) in the background; its output goes to
# <name>.log.
start_program() {
    local name
    name=$(basename "$1")
    "$@" >"$E2E_WORK/$name.log" 2>&1 &
    E2E_PIDS+=($!)
    LAST_PID=$!
}

# Ends the programs Pids, started here and still running, and reaps them;
# fails if one is still there 10 seconds after SIGTERM.
stop_programs() {
    local pid
    signal_own "$@"
    for pid in "$@"; do
        wait_for_exit "$pid" "$(ps -o args= -p "$pid" || echo "process $pid") did not end on SIGTERM"
    done
    wait "$@" 2>/dev/null || true
}

# Waits, at most 10 seconds, until the program Pid has ended; else fails
# with Message.
wait_for_exit() {
    wait_until 10 sh -c '! kill -0 "$1" 2>/dev/null' _ "$1" || fail "$2"
}

# Sends Signal (TERM, HUP...) to Program's process Pid and checks that it
# ends by that signal: the shell reports 128 + its number.
check_ended_by_signal() {
    local program=$1 pid=$2 signal=$3 status=0
    kill "-$signal" "$pid"
    wait_for_exit "$pid" "$program did not end on SIG$signal"
    wait "$pid" || status=$?
    assert_eq "$program's status after SIG$signal" $((128 + $(kill -l "$signal"))) "$status"
}

# Prints the id of the visible window whose title matches Pattern, waiting
# at most 10 seconds. A window that closes while xdotool walks the tree ends
# that search with BadWindow, so each search is only one try.
find_window() {
    local id="" deadline=$((SECONDS + 10))
    while [ -z "$id" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] || [ "$SECONDS" -lt "$deadline" ] || fail "no window named '$1'"
        [ -n "$id" ] || sleep 0.05
    done
    echo "$id"
}

active_window_name() {
    xdotool getwindowname "$(xdotool getactivewindow 2>/dev/null)" 2>/dev/null
}

# Waits until the active window's title is exactly Name and that window
# has the keyboard's focus: a window manager names a window active as it
# asks it to take the focus, and a program that takes the focus itself
# (Wine does, on WM_TAKE_FOCUS) may do so later on a busy machine, the keys
# typed meanwhile going to the window focused before.
wait_for_active() {
    wait_until 10 sh -c 'active=$(xdotool getactivewindow) && [ "$(xdotool getwindowname "$active")" = "$1" ] &&
        [ "$(xdotool getwindowfocus)" = "$active" ]' _ "$1" ||
        fail "the active window is '$(active_window_name || true)' and the keyboard's focus on $(xdotool getwindowfocus 2>/dev/null || echo 'no window'), not '$1' with the focus"
}

clipboard() {
    xclip -o -selection clipboard 2>/dev/null
}

# Makes Text (not empty) the clipboard's content, and waits until it is.
# xclip's process that serves it takes the clipboard only after the command
# has returned, and would take it back from a program that copied meanwhile;
# it stays behind until another client takes the clipboard, holding the
# output it was given, which a caller reading that output, as
# "$(copy_active)" does, would wait for forever.
set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard >/dev/null 2>&1
    wait_until 5 sh -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]' _ "$1" ||
        fail "xclip did not take the clipboard"
}

# Presses Ctrl+C in the active window and prints the clipboard.
copy_active() {
    local before=e2e-before-ctrl-c
    set_clipboard "$before"
    xdotool key --clearmodifiers ctrl+c
    wait_until 5 sh -c 'text=$(xclip -o -selection clipboard 2>/dev/null); [ -n "$text" ] && [ "$text" != "$1" ]' _ \
        "$before" || fail "Ctrl+C copied nothing"
    clipboard
}

# The outer rectangle of a window, frame included: "left top width height",
# from the client's place and size and the frame extents openbox set.
outer_geometry() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    xwininfo -id "$1" | awk -v e="${extents:-0,0,0,0}" '
        BEGIN {split(e, f, ",")}
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        END {print x - f[1], y - f[3], w + f[1] + f[2], h + f[3] + f[4]}'
}

# Waits, at most 10 seconds, until Window's outer rectangle is Expected, and
# checks that it is (What names it in the failure): a window whose frame the
# program has not seen before is placed again once framed, which a busy
# machine may do after it is active.
assert_outer_geometry() {
    local what=$1 window=$2 expected=$3 deadline=$((SECONDS + 10))
    until [ "$(outer_geometry "$window")" = "$expected" ] || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.05
    done
    assert_eq "$what" "$expected" "$(outer_geometry "$window")"
}

# The desktop's work area, "left top width height": the screen less what
# docks and panels reserve (_NET_WORKAREA, of the first desktop).
work_area() {
    xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d ' ' | cut -d, -f1-4 | tr , ' '
}

# A dock along the screen's foot that reserves Height pixels there, as a
# panel does (_NET_WM_STRUT_PARTIAL); waits until the work area is less by
# that much.
start_dock() {
    local height=$1 screen_height window
    screen_height=$(xwininfo -root | awk '/^ *Height:/ {print $NF}')
    xmessage -title e2e-dock dock >>"$E2E_WORK/dock.log" 2>&1 &
    E2E_PIDS+=($!)
    window=$(find_window '^e2e-dock$')
    xprop -id "$window" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,0,$height,0,0,0,0,0,0,0,65535"
    wait_until 5 sh -c '[ "$(xprop -root _NET_WORKAREA | cut -d, -f4 | tr -d " ")" = "$1" ]' _ \
        $((screen_height - height)) || fail "the dock reserved no strip: the work area is $(work_area)"
}

# Where a window whose outer rectangle is Left Top Width Height goes in the
# work area Area ("left top width height"): where it lies whole there, at
# that place, else moved the least distance that puts it whole there.
least_distance_place() {
    local area_left area_top area_width area_height
    read -r area_left area_top area_width area_height <<<"$5"
    echo "$(fit_span "$1" "$3" "$area_left" "$area_width") $(fit_span "$2" "$4" "$area_top" "$area_height")"
}

# Where a length Length starting at At fits into the span of Room from Low.
fit_span() {
    local at=$1 length=$2 low=$3 room=$4
    at=$((at < low + room - length ? at : low + room - length))
    echo $((at > low ? at : low))
}

assert_eq() {
    local what=$1 expected=$2 actual=$3
    [ "$expected" = "$actual" ] ||
        fail "$what: expected [$expected], got [$actual]$(diff <(printf '%s' "$expected" | od -c) \
            <(printf '%s' "$actual" | od -c) | sed 's/^/    /')"
}

# A message box's clipboard text, as printf would write it: CR LF line ends.
box_text() {
    printf '%s\r\n' "$BOX_RULE" "$1" "$BOX_RULE" "$2" "$BOX_RULE" "$BOX_BUTTON" "$BOX_RULE"
}

# Count characters drawn from Set with the seed Seed: random_text <count>
# <seed> <set>.
random_text() {
    awk -v n="$1" -v seed="$2" -v s="$3" 'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%s", substr(s, int(rand() * length(s)) + 1, 1) }'
}

# Sends Return to the active window of Program, checks that the message it
# opens holds Expected, and closes it: check_entry_message <program>
# <expected> <what was typed, for the failure's note>.
check_entry_message() {
    local name=$1 expected=$2 what=$3
    xdotool key Return
    wait_until 60 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "$1" ]' _ "$name" ||
        fail "$name showed no message after $what"
    assert_eq "$name's message after $what" "$(box_text "$name" "$expected"$'\r')" "$(copy_active)"
    xdotool key Return
}

# Types Text and Return into the active window of Program, and checks that
# its message holds Prefix and every character, in order.
check_burst() {
    local name=$1 prefix=$2 text=$3
    xdotool type --delay 0 "$text"
    check_entry_message "$name" "$prefix: $text" "the burst"
}
