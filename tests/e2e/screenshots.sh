#!/usr/bin/env bash
# Makes the README's screenshots under Xvfb and openbox: cardbox after one
# entry (741, Esc, Enter) with its message box open and once it is closed,
# cardwatch as it opens, and cardbox as it opens on a screen at 150 %
# (Xft.dpi 144), and cardbox after the same entry under a high-contrast
# colour scheme (white on black, cyan highlight), as qt6ct gives it. Usage,
# from a build:
#   tests/e2e/screenshots.sh build/cardbox/cardbox build/cardwatch/cardwatch build/tests/e2e/xshot docs
source "$(dirname "$0")/lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
OUT=$4

shoot() {
    sleep 0.5
    # shellcheck disable=SC2046
    "$XSHOT" "$OUT/$2.png" $(outer_geometry "$1")
}

start_x
start_program "$CARDBOX"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
xdotool type --delay 20 741
xdotool key Escape Return
wait_for_active cardbox
shoot "$(xdotool getactivewindow)" message
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
shoot "$window" cardbox
stop_programs "$LAST_PID"

start_program "$CARDWATCH"
window=$(find_window "$CARDWATCH_WINDOW_NAME")
wait_for_active "$CARDWATCH_TITLE"
shoot "$window" cardwatch
stop_programs "$LAST_PID"

echo "Xft.dpi: 144" | xrdb -merge
start_program "$CARDBOX"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
shoot "$window" cardbox-144dpi
stop_programs "$LAST_PID"

echo "Xft.dpi: 96" | xrdb -merge
home="$E2E_WORK/contrast"
mkdir -p "$home/.config/qt6ct"
printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\n' "$(cd "$(dirname "$0")" && pwd)/high-contrast.conf" \
    >"$home/.config/qt6ct/qt6ct.conf"
start_program env HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORMTHEME=qt6ct "$CARDBOX"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
xdotool type --delay 20 741
xdotool key Escape Return
wait_for_active cardbox
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
shoot "$window" cardbox-high-contrast
