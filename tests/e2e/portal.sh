#!/usr/bin/env bash
# GNOME's dark style and high contrast reach both programs and their message
# box through the desktop's settings portal, as GNOME gives them to its own
# applications: the real xdg-desktop-portal with its GTK backend, reading
# GNOME's settings from dconf, on the test's own session bus, with
# XDG_CURRENT_DESKTOP=GNOME (so Qt loads its GTK 3 theme, whose palette
# stays light). Light, dark, high contrast and both, then a switch from
# light to dark while a message shows. Measured as e2e_schemes does; a
# plain Qt program's figures are printed beside them, unchecked.
# Usage: portal.sh <cardbox> <cardwatch> <xshot> <plainqt>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/schemes_lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3
PLAINQT=$4

# A GNOME session of the test's own: settings, buses and portal.
export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config" XDG_DATA_HOME="$E2E_WORK/home/.local/share"
export XDG_CACHE_HOME="$E2E_WORK/home/.cache" XDG_RUNTIME_DIR="$E2E_WORK/runtime" XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORMTHEME GTK_THEME DBUS_SESSION_BUS_ADDRESS
# The GTK backend serves every portal here (portals.conf, from portal
# 1.17 on; before, its own UseIn=gnome).
printf '[preferred]\ndefault=gtk\n' >"$XDG_CONFIG_HOME/xdg-desktop-portal/portals.conf"

start_x
dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" >"$E2E_WORK/dbus.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 5 test -s "$E2E_WORK/bus" || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_WORK/bus")

# What the portal says of Namespace, as gdbus prints it; a command of its
# own, for waits.
PORTAL_SETTINGS="$E2E_WORK/portal-settings"
cat >"$PORTAL_SETTINGS" <<'SCRIPT'
#!/bin/sh
exec gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.portal.Settings.ReadAll "['$1']" 2>/dev/null
SCRIPT
chmod +x "$PORTAL_SETTINGS"
portal_settings() { "$PORTAL_SETTINGS" "$1"; }

# Whether Name has an owner on the bus, asked without starting it.
has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

/usr/libexec/xdg-desktop-portal-gtk >"$E2E_WORK/portal-gtk.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 20 has_owner org.freedesktop.impl.portal.desktop.gtk || fail "the portal's GTK backend did not start"
/usr/libexec/xdg-desktop-portal >"$E2E_WORK/portal.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 20 has_owner org.freedesktop.portal.Desktop || fail "the settings portal did not start"
portal_settings org.freedesktop.appearance | grep -q color-scheme ||
    fail "the settings portal does not tell color-scheme: $(tail -n 5 "$E2E_WORK/portal.log")"
echo "the portal's org.freedesktop.appearance: $(portal_settings org.freedesktop.appearance)"
portal_settings org.freedesktop.appearance | grep -q "'contrast'" ||
    echo "this release's portal has no contrast key: high contrast comes from org.gnome.desktop.a11y.interface"

# GNOME's settings as its control centre sets them; returns once the
# portal tells them.
set_appearance() {
    gsettings set org.gnome.desktop.interface color-scheme "$1"
    gsettings set org.gnome.desktop.a11y.interface high-contrast "$2"
    local scheme=0
    [ "$1" != prefer-dark ] || scheme=1
    [ "$1" != prefer-light ] || scheme=2
    wait_until 10 sh -c '"$0" org.freedesktop.appearance | grep -q "color-scheme.: <uint32 $1>" &&
        "$0" org.gnome.desktop.a11y.interface | grep -q "high-contrast.: <$2>"' "$PORTAL_SETTINGS" "$scheme" "$2" ||
        fail "the portal did not tell color-scheme $1 and high-contrast $2: $(portal_settings org.freedesktop.appearance)"
}

# A plain Qt program's window, label and message box under the same
# settings, for comparison only.
plain_qt_figures() {
    local scheme=$1 window box
    start_program "$PLAINQT" --message
    window=$(find_window '^plainqt$')
    box=$(find_window '^plainqt message$')
    sleep 0.3
    echo "$scheme: plain Qt: its message box on $(measure "$box")"
    echo "$scheme: plain Qt: its window on $(measure "$window"), its label $(measure "$window" "$CARDBOX_LABEL")"
    stop_programs "$LAST_PID"
}

# color-scheme, high-contrast, the windows' face (- for a light one of the
# theme's own: GTK 3's from Qt 6.5 on, else the classic grey), the least
# contrast (4: the classic blue blocks on the message's grey are 4.37:1)
while read -r scheme setting contrast face least; do
    [ "$face" != - ] || face=""
    set_appearance "$setting" "$contrast"
    check_scheme "$scheme" "$face" "$least" env
    plain_qt_figures "$scheme"
done <<'SETTINGS'
gnome-light default false - 4
gnome-dark prefer-dark false #242424 4.5
gnome-contrast default true #ffffff 7
gnome-dark-contrast prefer-dark true #000000 7
SETTINGS

# From light to dark while a message shows: the box turns dark as it
# stands, and the form behind it with it.
set_appearance default false
start_program "$CARDBOX"
window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
box=$(read_card_into_cardbox)
light=$(measure "$box" | cut -d' ' -f1)
set_appearance prefer-dark false
wait_until 5 sh -c '[ "$("$1" --contrast $2 1 1 | cut -d" " -f1)" = "#242424" ]' _ "$XSHOT" \
    "$(client_geometry "$box" | cut -d' ' -f1,2)" || fail "the message box stayed $light when GNOME turned dark"
check "light to dark" "the message box" "$(measure "$box")" "#242424" 1
check "light to dark" "the message" "$(measure "$box" "$BOX_TEXT")" "#242424" 4.5
check "light to dark" "the message's control blocks" "$(measure "$box" "$BOX_BLOCKS")" "" 4.5
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
sleep 0.3
check "light to dark" "cardbox" "$(measure "$window")" "#242424" 1
check "light to dark" "the list's control blocks" "$(measure "$window" "$CARDBOX_BLOCKS")" "" 4.5
