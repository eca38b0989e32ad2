#!/usr/bin/env bash
# Chinese under a Chinese ANSI code page (zh_CN.GBK, code page 936) under
# Wine: a double-byte character reaches the key-press event as two
# Characters, lead byte then trail byte (keylog.exe shows them); cardbox and
# cardwatch show it in their messages and the list; and the ID box's
# ImeName is looked up among the input methods Wine offers.
# Usage: chinese.sh <Windows build folder> <keylog.exe>
. "$(dirname "$0")/winelib.sh"
KEYLOG_EXE=$2

# The GBK locale, built for the test alone; the programs get it, xdotool
# types in UTF-8.
mkdir -p "$E2E_WORK/locales"
localedef -i zh_CN -f GBK "$E2E_WORK/locales/zh_CN.GBK" 2>"$E2E_WORK/localedef.log" ||
    [ -e "$E2E_WORK/locales/zh_CN.GBK/LC_CTYPE" ] || fail "the GBK locale could not be built"
export LOCPATH="$E2E_WORK/locales"
export LC_ALL=C.UTF-8
in_gbk() {
    LC_ALL=zh_CN.GBK LANG=zh_CN.GBK "$@"
}

start_x
make_prefix
map_characters 中文卡号

# Types Text, a character at a time: Wine gives each its WM_CHAR.
type_slowly() {
    xdotool type --delay 80 "$1"
}

in_gbk start_exe "$KEYLOG_EXE"
find_window '^keylog$' >/dev/null
wait_for_active keylog
type_slowly 中
wait_until 10 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "keylog d6 d0" ]' ||
    fail "中 did not reach keylog as D6 D0: its title is '$(active_window_name || true)'"
stop_programs "$LAST_PID"
wait_for_wine

export VCL_IME_LOG="$E2E_WORK/ime.log"
in_gbk start_exe "$CARDBOX_EXE"
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
wait_for_active "$CARDBOX_TITLE"
type_slowly 卡号7
xdotool key Return
check_box cardbox $'UID: 卡号7\r' "卡号7 and Enter"
xdotool key Return
wait_for_form "$CARDBOX_TITLE"
xdotool key Tab ctrl+Home ctrl+shift+End
assert_eq "the list" "$(as_bridged $'Input List 输入列表\r\n1#: 卡号7\r\r\n')" "$(copy_active)"
# Wine offers its one input method, by its own name: not the one ImeName
# asks for, so the ID box and the list ask for the start-up layout, which
# is current already.
grep -q "^wanted '中文 (简体) - 搜狗拼音输入法'" "$VCL_IME_LOG" ||
    fail "the ID box did not look for its input method: $(cat "$VCL_IME_LOG" 2>/dev/null || echo 'no log')"
! grep -q "that input method" "$VCL_IME_LOG" || fail "an input method of that name was found: $(cat "$VCL_IME_LOG")"
stop_programs "$LAST_PID"
wait_for_wine

in_gbk start_exe "$CARDWATCH_EXE"
find_window "$CARDWATCH_WINDOW_NAME" >/dev/null
wait_for_active "$CARDWATCH_TITLE"
type_slowly 中文
xdotool key Return
check_box cardwatch $'Input: 中文\r' "中文 and Enter"
xdotool key Return
stop_programs "$LAST_PID"
echo "PASS"
