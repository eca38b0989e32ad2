#!/usr/bin/env bash
# Both programs and a message box under the desktop's colour scheme, as it
# reaches a Qt program through its platform theme: Qt's KDE theme reading
# kdeglobals (Breeze Dark's colours, and a high-contrast scheme of black,
# white and cyan), and qt6ct with its "darker" scheme and the same
# high-contrast one. Measured in screenshots: the window's background is
# the scheme's face colour, and the labels, the logged line's control
# blocks and the message keep WCAG's contrast against their background
# (4.5:1 under a dark scheme, 7:1 under high contrast). With no scheme the
# windows keep the classic grey and blue (whose blocks on the message's
# grey are 4.37:1, as they always were).
# Usage: schemes.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3

# Places in the client areas at 96 dpi, as the form descriptions and the
# message box lay them out: "left top width height".
CARDBOX_LABEL="8 16 241 13"    # Label4, "Read the card..."
CARDBOX_BLOCKS="44 263 38 9"   # ESC and CR after "1#: 741" in the list
CARDWATCH_LABEL="176 40 273 13" # Label1
BOX_TEXT="13 12 42 12"         # "UID: 741" in the message
BOX_BLOCKS="57 14 36 8"        # its ESC and CR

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

# A kdeglobals with the colours Window Button View Selection, each as
# "background foreground" in R,G,B.
kdeglobals() {
    local group colours
    for group in Window Button View Selection; do
        read -r -a colours <<<"$1"
        shift
        printf '[Colors:%s]\nBackgroundNormal=%s\nForegroundNormal=%s\n' "$group" "${colours[0]}" "${colours[1]}"
    done
}

# Sets up Scheme's settings in a home of its own and prints the environment
# that gives it to a program.
scheme_environment() {
    local scheme=$1 home="$E2E_WORK/home-$1"
    mkdir -p "$home/.config/qt6ct"
    case "$scheme" in
    none) ;;
    kde-dark | kde-contrast)
        if [ "$scheme" = kde-dark ]; then
            kdeglobals "49,54,59 239,240,241" "49,54,59 239,240,241" "35,38,41 239,240,241" "61,174,233 239,240,241"
        else
            kdeglobals "0,0,0 255,255,255" "0,0,0 255,255,255" "0,0,0 255,255,255" "0,255,255 0,0,0"
        fi >"$home/.config/kdeglobals"
        echo "XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5"
        ;;
    qt6ct-darker | qt6ct-contrast)
        local colours=/usr/share/qt6ct/colors/darker.conf
        [ "$scheme" = qt6ct-darker ] || colours="$(cd "$(dirname "$0")" && pwd)/high-contrast.conf"
        printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\n' "$colours" >"$home/.config/qt6ct/qt6ct.conf"
        echo "QT_QPA_PLATFORMTHEME=qt6ct"
        ;;
    esac
    echo "HOME=$home XDG_CONFIG_HOME=$home/.config"
}

start_x
# scheme, its face (clBtnFace: the palette's button colour), the message
# box's background (the palette's window colour, as Qt's own boxes have),
# the least contrast
while read -r scheme face boxface least; do
    # shellcheck disable=SC2046
    environment=(env -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORMTHEME $(scheme_environment "$scheme"))

    start_program "${environment[@]}" "$CARDBOX"
    window=$(find_window '^RFID Keyboard Input Demo1 ')
    wait_for_active "$CARDBOX_TITLE"
    xdotool type --delay 20 741
    xdotool key Escape Return
    wait_for_active cardbox
    box=$(xdotool getactivewindow)
    sleep 0.3
    check "$scheme" "the message box" "$(measure "$box")" "$boxface" 1
    check "$scheme" "the message" "$(measure "$box" "$BOX_TEXT")" "$boxface" "$least"
    check "$scheme" "the message's control blocks" "$(measure "$box" "$BOX_BLOCKS")" "" "$least"
    assert_eq "$scheme: the message" "$(box_text cardbox $'UID: 741\e\r')" "$(copy_active)"
    xdotool key Return
    wait_for_active "$CARDBOX_TITLE"
    sleep 0.3
    [ "$scheme" = none ] || "$XSHOT" "$E2E_ARTIFACTS/schemes-cardbox-$scheme.png" $(outer_geometry "$window")
    check "$scheme" "cardbox" "$(measure "$window")" "$face" 1
    check "$scheme" "cardbox's Label4" "$(measure "$window" "$CARDBOX_LABEL")" "$face" "$least"
    check "$scheme" "the list's control blocks" "$(measure "$window" "$CARDBOX_BLOCKS")" "" "$least"
    stop_programs "$LAST_PID"

    start_program "${environment[@]}" "$CARDWATCH"
    window=$(find_window '^RFID Keyboard Input Demo2 ')
    wait_for_active "$CARDWATCH_TITLE"
    sleep 0.3
    check "$scheme" "cardwatch" "$(measure "$window")" "$face" 1
    check "$scheme" "cardwatch's Label1" "$(measure "$window" "$CARDWATCH_LABEL")" "$face" "$least"
    stop_programs "$LAST_PID"
done <<'SCHEMES'
none #d4d0c8 #d4d0c8 4
kde-dark #31363b #31363b 4.5
kde-contrast #000000 #000000 7
qt6ct-darker #424245 #222020 4.5
qt6ct-contrast #000000 #000000 7
SCHEMES
