# Shared by the end-to-end tests that read the programs as assistive
# technology does: a session of the test's own with the AT-SPI bus, and the
# programs' accessibility tree read with pyatspi. Sourced after lib.sh.

A11Y_TREE="$(dirname "${BASH_SOURCE[0]}")/a11y_tree.py"

# A session of the test's own: HOME, settings and buses, never the machine's.
export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config" XDG_DATA_HOME="$E2E_WORK/home/.local/share"
export XDG_CACHE_HOME="$E2E_WORK/home/.cache" LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_IM_MODULE=none GTK_IM_MODULE=none
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

start_session_bus() {
    dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus" >"$E2E_WORK/dbus.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 5 test -s "$E2E_WORK/bus" || fail "dbus-daemon did not start"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_WORK/bus")
}

start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/at-spi.log" 2>&1 &
    E2E_PIDS+=($!)
    # Asked without activating it, which would start a second one.
    wait_until 10 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q true' ||
        fail "the accessibility bus did not start"
}

# The program's accessibility tree as a screen reader reads it, or with
# --extents where each object lies; fails on a private-use character
# anywhere in it. Orca and pyatspi need the distribution's Python.
tree_of() {
    /usr/bin/python3 "$A11Y_TREE" "$@" 2>"$E2E_WORK/tree.err" || fail "$(cat "$E2E_WORK/tree.err")"
}

