#!/usr/bin/env bash
# Both programs on scaled screens, as a desktop at 100, 125, 150 and 200 %
# sets them (Xft.dpi 96, 120, 144, 192), and under a window manager whose
# title bar is taller than the classic one: the window lies on the screen,
# every label and the list lie inside its client area with their text
# drawn, at 96 dpi it keeps its designed place and size to the pixel, and
# an entry and its message still work at 192. Where each control lies comes
# from the accessibility tree, as a screen reader would find it.
# Usage: scaled.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/a11y_lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
SCREEN="0 0 1280 1024"

# "x y width height" of the window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# Succeeds when rectangle Inner ("x y w h") lies inside Outer.
inside() {
    awk -v a="$1" -v b="$2" 'BEGIN {split(a, i, " "); split(b, o, " ");
        exit !(i[1] >= o[1] && i[2] >= o[2] && i[1] + i[3] <= o[1] + o[3] && i[2] + i[4] <= o[2] + o[4])}'
}

# Checks the open window of Program (title Title) at Dpi: on the screen,
# its labels and text controls inside the client area, each label's text
# drawn inside the label; and, given Outer, that the window lies there.
check_window() {
    local program=$1 title=$2 dpi=$3 expected=${4:-} window outer client role name box ink
    window=$(find_window "^${title%% (*} ")
    wait_for_active "$title"
    [ -z "$expected" ] || assert_outer_geometry "$program's outer rectangle at $dpi dpi" "$window" "$expected"
    # A first start at a resolution learns the frame as the window is framed,
    # which a busy machine may do after it is active, and places the window
    # again then where it does not lie on the screen: what is checked is the
    # framed window.
    local deadline=$((SECONDS + 10))
    until xprop -id "$window" _NET_FRAME_EXTENTS | grep -q = || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.05
    done
    outer=$(outer_geometry "$window")
    until inside "$outer" "$SCREEN" || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.05
        outer=$(outer_geometry "$window")
    done
    client=$(client_geometry "$window")
    inside "$outer" "$SCREEN" || fail "$program at $dpi dpi: the window ($outer) leaves the screen"
    local controls=0
    while IFS='|' read -r role name box; do
        case "$role" in label | text) ;; *) continue ;; esac
        controls=$((controls + 1))
        inside "$box" "$client" || fail "$program at $dpi dpi: $role '$name' ($box) is cut off by the client area ($client)"
        [ "$role" = label ] || continue
        # shellcheck disable=SC2086
        ink=$("$XSHOT" --ink $box)
        [ "$ink" -ge 0 ] || fail "$program at $dpi dpi: label '$name' ($box) shows no text"
    done < <(tree_of "$program" --extents)
    [ "$controls" -ge 8 ] || fail "$program at $dpi dpi: only $controls labels and text controls in its tree"
    echo "$program at $dpi dpi: outer $outer, client $client"
}

start_x
start_session_bus
start_accessibility_bus

for dpi in 96 120 144 192; do
    echo "Xft.dpi: $dpi" | xrdb -merge

    start_program "$CARDBOX"
    check_window cardbox "$CARDBOX_TITLE" "$dpi" "$([ "$dpi" != 96 ] || echo 517 184 599 387)"
    if [ "$dpi" = 192 ]; then
        xdotool type --delay 20 741
        xdotool key Escape Return
        wait_for_active cardbox
        assert_eq "cardbox's message at 192 dpi" "$(box_text cardbox $'UID: 741\e\r')" "$(copy_active)"
        xdotool key Return
        wait_for_active "$CARDBOX_TITLE"
    fi
    stop_programs "$LAST_PID"

    start_program "$CARDWATCH"
    check_window cardwatch "$CARDWATCH_TITLE" "$dpi" "$([ "$dpi" != 96 ] || echo 395 134 604 321)"
    if [ "$dpi" = 192 ]; then
        xdotool type --delay 20 741
        xdotool key Return
        wait_for_active cardwatch
        assert_eq "cardwatch's message at 192 dpi" "$(box_text cardwatch $'Input: 741\r')" "$(copy_active)"
        xdotool key Return
        wait_for_active "$CARDWATCH_TITLE"
    fi
    stop_programs "$LAST_PID"
done

# A title bar as tall as GNOME's and KDE's own window managers draw (37
# pixels): openbox with a larger title font. At the designed outer size the
# list would be cut off; cardbox grows by what the frame takes beyond the
# classic one instead, and its list stays whole.
cat >"$E2E_WORK/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <font place="ActiveWindow"><name>sans</name><size>20</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>sans</name><size>20</size><weight>bold</weight></font>
  </theme>
</openbox_config>
EOF
OPENBOX_RC="$E2E_WORK/rc.xml" start_x
start_program "$CARDBOX"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_until 10 sh -c '[ -n "$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n "s/.*= //p")" ]' _ "$window"
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
IFS=, read -r _ _ top bottom <<<"$extents"
[ "$top" -ge 37 ] && [ $((387 - top - bottom)) -lt 353 ] || fail "a frame of $extents would not cut the list off"
check_window cardbox "$CARDBOX_TITLE" "96 (frame $extents)"
assert_eq "cardbox's client height under a tall title bar" 360 "$(client_geometry "$window" | cut -d' ' -f4)"

stop_programs "$LAST_PID"

# The frame is known only once the window is mapped, so on a first start the
# window appears with its designed outer size as its client size and is
# resized a moment later. The programs remember the frame, and the next
# start maps the window at its final size at once. (The start above
# remembered the plain theme's frame, from the runs before it, and had to
# learn the tall one.)
# Starts Program (window title Title) with openbox's root-window events
# watched and, once Program's window is active, sets RESIZES to how many
# times a window changed size after it was mapped.
resizes_after_mapping() {
    local events="$E2E_WORK/events.$RANDOM" spy marker seen
    xev -root -event substructure >"$events" &
    spy=$!
    E2E_PIDS+=("$spy")
    # A window of its own shows that xev is listening; on a busy machine xev
    # may begin to listen after the first marker was mapped, so another one
    # follows until xev sees one.
    local try
    for try in 1 2 3 4 5; do
        xmessage -title e2e-marker marker >>"$E2E_WORK/probe.log" 2>&1 &
        marker=$!
        wait_until 4 grep -q MapNotify "$events" && seen=yes || seen=
        # The marker may be gone already (it says why in probe.log).
        signal_own "$marker"
        wait "$marker" 2>/dev/null || true
        [ -z "$seen" ] || break
    done
    [ -n "$seen" ] || fail "xev sees no window mapped"
    # Only what follows the marker's last event counts.
    sleep 0.2
    seen=$(wc -l <"$events")
    start_program "$1"
    find_window "^${2%% (*} " >/dev/null
    wait_for_active "$2"
    # Anything that follows activation comes at once.
    sleep 0.5
    stop_programs "$spy"
    RESIZES=$(awk '/^[A-Za-z]+ event,/ {type = $1; next}
        match($0, /window 0x[0-9a-f]+/) {
            id = substr($0, RSTART + 7, RLENGTH - 7)
            if (type == "MapNotify") mapped[id] = 1
            if ((type == "ConfigureNotify" || type == "CreateNotify") && match($0, /width [0-9]+, height [0-9]+/)) {
                size = substr($0, RSTART, RLENGTH)
                if (mapped[id] && size != last[id]) resized++
                last[id] = size
            }
            type = ""
        }
        END {print resized + 0}' < <(tail -n +"$((seen + 1))" "$events"))
}

rm -rf "$XDG_CACHE_HOME"
resizes_after_mapping "$CARDBOX" "$CARDBOX_TITLE"
[ "$RESIZES" -gt 0 ] || fail "cardbox's first start was not resized once framed; this test cannot see a resize"
assert_eq "cardbox's client height under a tall title bar, first start" 360 "$(client_geometry "$(find_window "$CARDBOX_WINDOW_NAME")" | cut -d' ' -f4)"
stop_programs "$LAST_PID"
resizes_after_mapping "$CARDBOX" "$CARDBOX_TITLE"
assert_eq "resizes of cardbox's window, its frame remembered" 0 "$RESIZES"
assert_eq "cardbox's client height under a tall title bar, remembered" 360 "$(client_geometry "$(find_window "$CARDBOX_WINDOW_NAME")" | cut -d' ' -f4)"
