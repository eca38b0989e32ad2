# The Wayland half of the end-to-end rig: a real compositor, sway, on its
# headless backend, with XWayland; keys from wtype, the clipboard through
# wl-paste (native) or xclip (XWayland). Sourced after lib.sh.

# Runs a command as the compositor's user: sway refuses to run as root.
as_sway_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"
    fi
}

# Starts sway and waits for its socket. Exports WAYLAND_DISPLAY (the
# socket's absolute path, so that a client of another user finds it),
# SWAYSOCK, and XWAYLAND_DISPLAY (the X display of its XWayland, which this
# process may use).
start_sway() {
    local home="$E2E_WORK/sway-home" runtime="$E2E_WORK/sway-runtime"
    chmod 711 "$E2E_WORK"
    mkdir -p -m 700 "$home" "$runtime"
    [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$home" "$runtime"
    cat >"$E2E_WORK/sway.config" <<CONFIG
output HEADLESS-1 resolution 1280x1024
xwayland enable
exec sh -c 'echo "\$DISPLAY" > $home/display'
CONFIG
    chmod 644 "$E2E_WORK/sway.config"
    as_sway_user env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$E2E_WORK/sway.config" >"$E2E_WORK/sway.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 sh -c 'ls "$1"/wayland-? && ls "$1"/sway-ipc.*.sock && test -s "$2/display"' _ "$runtime" "$home" ||
        fail "sway did not start"
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(ls "$runtime"/wayland-? | head -n 1)
    export SWAYSOCK
    SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock | head -n 1)
    XWAYLAND_DISPLAY=$(cat "$home/display")
    # XWayland lets in its own user only; this process may run as another.
    as_sway_user env -i DISPLAY="$XWAYLAND_DISPLAY" /usr/bin/xhost "+si:localuser:$(id -un)" >/dev/null ||
        fail "XWayland on $XWAYLAND_DISPLAY does not start"
    # A keyboard that stays in the seat, as a desktop's own keyboard does.
    # Without one the seat has no keyboard until each wtype creates its
    # own, and a client can only ask for its keyboard once it has been
    # told there is one: the first key of every wtype call would be sent
    # before anyone could take it (wev shows only its release).
    wtype -s 3600000 &
    E2E_PIDS+=($!)
    wait_until 5 sh -c 'swaymsg -t get_seats | grep -q keyboard' || fail "the rig's keyboard did not join the seat"
}

# The focused window of the compositor: "<name> <shell>".
focused_window() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) | "\(.name) \(.shell)"'
}

# Waits until the focused window's name is Name, and, for an X11 window,
# until XWayland gives it the keys too: sway names it focused first, and
# keys typed in between reach no client.
# On failure, says also which windows sway has and which one XWayland gives
# the keys to, and leaves a screenshot.
wait_for_focused() {
    if wait_until 10 sh -c '[ "$(swaymsg -t get_tree |
        jq -r ".. | objects | select(.focused == true) | .name")" = "$1" ]' _ "$1"; then
        [ "$(focused_window)" != "$1 xwayland" ] && return
        wait_until 10 sh -c '[ "$(DISPLAY=$2 xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]' \
            _ "$1" "$XWAYLAND_DISPLAY" && return
    fi
    local windows x_focus
    windows=$(swaymsg -t get_tree | jq -r '[.. | objects | select(.pid?) | "\(.name) \(.shell)"] | join("; ")')
    x_focus=$(DISPLAY=$XWAYLAND_DISPLAY xdotool getwindowfocus getwindowname 2>&1 || true)
    mkdir -p "$E2E_ARTIFACTS"
    grim "$E2E_ARTIFACTS/$E2E_NAME.png" 2>/dev/null && echo "screenshot: $E2E_ARTIFACTS/$E2E_NAME.png" >&2
    fail "the focused window is '$(focused_window)', not '$1' (sway's windows: $windows; XWayland's keys go to: '$x_focus')"
}

# Types into the focused XWayland window as X programs receive keys: in X's
# own keymap. A wtype keyboard brings a keymap of its own, which under
# sway 1.12 (Debian testing; XWayland 24.1 as on Debian 13) never reaches
# XWayland: its keys reach X clients as the keys of XWayland's keymap that
# have the same codes (typing 741 gave Escape, 1, 2), in every X client
# alike. A bare Shift goes first: the first key from a keyboard other than
# the last one used is translated before X has switched to that keyboard's
# keymap, and was lost there.
# Usage: x11_type <text> [<key>...]
x11_type() {
    DISPLAY=$XWAYLAND_DISPLAY xdotool key shift
    [ -z "$1" ] || DISPLAY=$XWAYLAND_DISPLAY xdotool type --delay 20 "$1"
    shift
    [ "$#" -eq 0 ] || DISPLAY=$XWAYLAND_DISPLAY xdotool key "$@"
}

# Presses Ctrl+C in the focused window and prints what it copied, read with
# Reader (wl-paste for a Wayland client, xclip for an X11 one).
copy_focused() {
    if [ "$1" = xclip ]; then
        DISPLAY=$XWAYLAND_DISPLAY copy_active
        return
    fi
    wl-copy --clear 2>/dev/null || true
    wtype -M ctrl c -m ctrl
    wait_until 5 sh -c '[ -n "$(wl-paste --no-newline 2>/dev/null)" ]' || fail "Ctrl+C copied nothing"
    wl-paste --no-newline
}
