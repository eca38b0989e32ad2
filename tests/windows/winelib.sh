# Shared by the Windows build's tests: the built .exe files in a fresh Wine
# prefix of the test's own, in a private X server with openbox, typed into
# with xdotool and read back through the clipboard, which Wine hands to X,
# as the Linux end-to-end tests do (tests/e2e/lib.sh, sourced here).
# Each test is a bash script that sources this file with the build folder
# as its first argument.

# shellcheck source=../e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

WINDOWS_BUILD=$(cd "${1:?usage: $0 <Windows build folder>}" && pwd)
CARDBOX_EXE=$WINDOWS_BUILD/cardbox/cardbox.exe
CARDWATCH_EXE=$WINDOWS_BUILD/cardwatch/cardwatch.exe
XSHOT=${XSHOT:-}

export WINEPREFIX="$E2E_WORK/prefix"
export WINEDEBUG=-all
# No "install Mono / Gecko?" dialogs: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The prefix's server detaches from the test, and writes the prefix's
# registry as it ends: it ends before the prefix is removed.
stop_detached() {
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        timeout 20 wineserver -w 2>/dev/null || true
    fi
}

# The outer rectangle of a form whose designed one is Left Top Width
# Height, as Wine frames it: a title bar taller than the classic one (Wine
# 10's) adds to the height, so that the client area keeps its designed
# size; prints what is expected, the actual height where it lies within that.
expected_outer() {
    local window=$1 left=$2 top=$3 width=$4 height=$5 actual
    read -r _ _ _ actual <<<"$(outer_geometry "$window")"
    if [ "$actual" -ge "$height" ] && [ "$actual" -le $((height + 16)) ]; then height=$actual; fi
    echo "$left $top $width $height"
}

# Runs a Wine command of the prefix and waits for its server to finish.
wine_quietly() {
    wine "$@" >>"$E2E_WORK/wine.log" 2>&1
}

# Makes the prefix: a fresh Windows with Wine's own fonts (MS Sans Serif
# among them, which Debian's wine leaves out of the prefix), the classic
# frame drawn by Wine itself, so that the X window is the whole Windows
# window, and Dpi pixels per inch (96 unless given).
make_prefix() {
    local dpi=${1:-96}
    wineboot -i >>"$E2E_WORK/wine.log" 2>&1 || fail "wineboot could not make the prefix"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null ||
        echo "note: Wine's own fonts are missing; MS Sans Serif falls back to another font" >&2
    wine_quietly reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f
    wine_quietly reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    wineserver -w
}

# Starts a Windows program (with its arguments) under Wine in the
# background; LANG gives it its ANSI code page (zh_CN.GBK: 936).
start_exe() {
    local name
    name=$(basename "$1")
    wine "$@" >"$E2E_WORK/$name.log" 2>&1 &
    E2E_PIDS+=($!)
    LAST_PID=$!
}

# Gives each character of Text a key of the keyboard before Wine starts:
# xdotool types a character the keyboard lacks by binding it to a spare
# key just before it presses it, and Wine, which learns of the binding
# late, loses the first such key of each program.
map_characters() {
    local text=$1 i code keycode
    for ((i = 0; i < ${#text}; i++)); do
        code=$(printf '%s' "${text:i:1}" | iconv -f UTF-8 -t UTF-32BE | od -An -tx1 | tr -d ' \n' | sed 's/^0*//')
        # awk reads the whole answer: leaving early would end xmodmap, and
        # with pipefail the answer with it.
        keycode=$(xmodmap -pke | awk 'NF == 3 && $2 > 8 && !found {print $2; found = 1}')
        [ -n "$keycode" ] || fail "no spare key for ${text:i:1}"
        xmodmap -e "keycode $keycode = U$(printf '%04X' "0x$code")"
    done
}

# Waits until the prefix's programs have all ended.
wait_for_wine() {
    timeout 20 wineserver -w || fail "the Windows programs did not end"
}

# What Wine's clipboard bridge makes of Text: each CR LF a LF, as X
# programs take text; the clipboard on Windows keeps CR LF.
as_bridged() {
    printf '%s' "${1//$'\r\n'/$'\n'}"
}

# A message box's clipboard text as it reaches X.
bridged_box_text() {
    local text
    # Kept whole: its last line ends with CR LF.
    text=$(box_text "$1" "$2" && echo .)
    as_bridged "${text%.}"
}

# Sends Return to the active window, checks that the box that opens is
# Caption's and holds Message, and closes it with Return.
check_box() {
    local caption=$1 message=$2 what=$3
    wait_until 20 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "$1" ]' _ "$caption" ||
        fail "no message box '$caption' after $what (the active window is '$(active_window_name || true)')"
    assert_eq "the box after $what" "$(bridged_box_text "$caption" "$message")" "$(copy_active)"
}

# Activates Window, whose title is Title, as a click on it would: Wine lets
# a request to activate a window that comes right after keys were typed in
# another go unanswered, so it is asked again each second, ten at most.
activate_window() {
    local window=$1 title=$2 attempt
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        wait_until 1 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "$1" ]' _ "$title" && return 0
    done
    fail "'$title' could not be activated: the active window is '$(active_window_name || true)'"
}

# Waits until the active window is the form titled Title again.
wait_for_form() {
    wait_for_active "$1"
}
