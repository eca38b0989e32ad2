#!/usr/bin/env bash
# The programs under a real Wayland compositor (sway, headless), typed into
# with wtype (native clients) and xdotool (through XWayland):
#  - with XWayland, as on the usual desktop, cardbox chooses X11: an entry
#    and its message work as under Xvfb, and the focus comes back;
#  - without XWayland, as a native Wayland client: an entry typed right
#    after start arrives whole, the message shows, the focus comes back
#    without a click, Tab and Shift+Tab move the focus, and cardwatch
#    gathers at window level. Its window is placed by the compositor;
#  - on an output of scale 2, natively and through XWayland, the window has
#    its logical size, and natively its text is drawn at twice the pixels;
#  - on an output of scale 1.5, natively, the same at one and a half, and
#    the program prints nothing but its note.
# Each entry for a native client is typed by one wtype call, as a reader
# types it: every call is a new keyboard with a keymap of its own. XWayland
# translates keys that arrive right after such a switch with the keymap
# before it (Debian 12 and 13), or never gets it (sway 1.12 on testing),
# for any X client (xev shows the same); so X clients are typed into in X's
# own keymap, with xdotool.
# Usage: wayland.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3

start_sway

# XWayland: the program chooses X11 by itself.
DISPLAY=$XWAYLAND_DISPLAY start_program "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
assert_eq "platform with XWayland" "$CARDBOX_TITLE xwayland" "$(focused_window)"
x11_type 741 Return
wait_for_focused cardbox
assert_eq "message through XWayland" "$(box_text cardbox $'UID: 741\r')" "$(copy_focused xclip)"
x11_type "" Return
wait_for_focused "$CARDBOX_TITLE"
x11_type 852 Return
wait_for_focused cardbox
assert_eq "next message through XWayland" "$(box_text cardbox $'UID: 852\r')" "$(copy_focused xclip)"
x11_type "" Escape
wait_for_focused "$CARDBOX_TITLE"
stop_programs "$LAST_PID"

# Native: no XWayland for the program.
start_program env -u DISPLAY "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
assert_eq "platform without XWayland" "$CARDBOX_TITLE xdg_shell" "$(focused_window)"
grep -q 'running as a Wayland client' "$E2E_WORK/env.log" || fail "no note about running as a Wayland client"
wtype 741 -k Return
wait_for_focused cardbox
assert_eq "first entry, typed right after start" "$(box_text cardbox $'UID: 741\r')" "$(copy_focused wl-paste)"
wtype -k Return
wait_for_focused "$CARDBOX_TITLE"
# Tab takes the focus to the list, whose keys are not gathered; Shift+Tab
# brings it back to the ID box.
wtype 1 -k Tab x -M shift -k Tab -m shift 2 -k Return
wait_for_focused cardbox
assert_eq "entry around a visit to the list" "$(box_text cardbox $'UID: 12\r')" "$(copy_focused wl-paste)"
wtype -k Escape
wait_for_focused "$CARDBOX_TITLE"
stop_programs "$LAST_PID"

start_program env -u DISPLAY "$CARDWATCH"
wait_for_focused "$CARDWATCH_TITLE"
wtype 0123456789 -k Return
wait_for_focused cardwatch
assert_eq "cardwatch, natively" "$(box_text cardwatch $'Input: 0123456789\r')" "$(copy_focused wl-paste)"
wtype -k Return
wait_for_focused "$CARDWATCH_TITLE"
wtype 55 -k Return
wait_for_focused cardwatch
assert_eq "cardwatch, next entry without a click" "$(box_text cardwatch $'Input: 55\r')" "$(copy_focused wl-paste)"
wtype -k Return
wait_for_focused "$CARDWATCH_TITLE"
stop_programs "$LAST_PID"

# A scale-2 output, as a 200 % desktop has. Natively the window keeps its
# logical size and Qt draws it in twice the pixels, its text in scalable
# fonts, glyphs twice as high; through XWayland the compositor draws the
# window at 1x and enlarges it. Each case leaves a screenshot to look at.
swaymsg "output HEADLESS-1 resolution 2560x2048 scale 2" >/dev/null
mkdir -p "$E2E_ARTIFACTS"
for mode in native xwayland; do
    if [ "$mode" = native ]; then
        start_program env -u DISPLAY "$CARDBOX"
    else
        DISPLAY=$XWAYLAND_DISPLAY start_program "$CARDBOX"
    fi
    wait_for_focused "$CARDBOX_TITLE"
    read -r width height x y < <(swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) |
        "\(.geometry.width) \(.geometry.height) \(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
    assert_eq "cardbox's logical size on a scale-2 output ($mode)" "599 387" "$width $height"
    sleep 0.5
    grim "$E2E_ARTIFACTS/wayland-scale2-$mode.png"
    # Label4, "Read the card and the UID will show here", at 8, 16.
    grim -g "$((x + 8)),$((y + 16)) 241x13" "$E2E_WORK/label.png"
    ink=$("$XSHOT" --ink-height "$E2E_WORK/label.png")
    if [ "$mode" = native ]; then
        [ "$ink" -ge 14 ] || fail "Label4's glyphs are $ink px high in 26: drawn at 1x on a scale-2 output"
    fi
    stop_programs "$LAST_PID"
done

# A fractional scale, 150 %. Qt 6.8 with sway 1.10 speaks the
# fractional-scale protocol and draws the window at 1.5 itself; Qt 6.4 with
# sway 1.7 is told 2 and the compositor shrinks the picture. Either way the
# window keeps its logical size, its glyphs are half as high again as at
# 1x, and the program says nothing on standard error but its notes (that it
# runs as a Wayland client, and, where the classic font is missing, which
# package gives it).
swaymsg "output HEADLESS-1 resolution 1920x1536 scale 1.5" >/dev/null
start_program env -u DISPLAY "$CARDBOX"
wait_for_focused "$CARDBOX_TITLE"
read -r width height x y < <(swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) |
    "\(.geometry.width) \(.geometry.height) \(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
assert_eq "cardbox's logical size on a scale-1.5 output" "599 387" "$width $height"
sleep 0.5
grim "$E2E_ARTIFACTS/wayland-scale1.5-native.png"
grim -g "$((x + 8)),$((y + 16)) 241x13" "$E2E_WORK/label.png"
ink=$("$XSHOT" --ink-height "$E2E_WORK/label.png")
echo "Label4's glyphs at scale 1.5: $ink px high"
[ "$ink" -ge 11 ] || fail "Label4's glyphs are $ink px high in 20: drawn at 1x on a scale-1.5 output"
unexpected=$(grep -v -e 'running as a Wayland client' -e 'for the classic look install' "$E2E_WORK/env.log" || true)
[ -z "$unexpected" ] || fail "cardbox at scale 1.5 said on standard error: $unexpected"
wtype 741 -k Return
wait_for_focused cardbox
assert_eq "message at scale 1.5" "$(box_text cardbox $'UID: 741\r')" "$(copy_focused wl-paste)"
wtype -k Return
wait_for_focused "$CARDBOX_TITLE"
stop_programs "$LAST_PID"
# wtype's keyboards come with no keymap ("unknown keymap format: 0"), which
# Qt reports; what the message box's window must not bring is Qt's warning
# about its own device pixel ratio.
! grep 'pixel ratio' "$E2E_WORK/env.log" || fail "cardbox at scale 1.5 warned about the device pixel ratio"
