#!/usr/bin/env bash
# The programs with a real ibus-daemon (Qt's IBus frontend, ibus-libpinyin)
# on its own bus in the test's X server:
#  1. the program's input context is registered with the daemon;
#  2. 5,000 characters at reader speed, capitals and shifted symbols among
#     them, arrive in each program exactly once and in order;
#  3. Chinese typed with pinyin arrives as GBK bytes under zh_CN.GBK and as
#     UTF-8 bytes under zh_CN.UTF-8, and the message shows 中文 under both;
#  4. under GBK, focusing the ID box makes the engine named by its ImeName
#     current, activating another program restores the start-up one, and
#     so does closing cardbox or stopping it with SIGTERM; with no engine
#     of that name the start-up one stays; under UTF-8 nothing is switched;
#  5. while the daemon hangs, and after it died, no key typed is lost and
#     none waits for it.
# Usage: ibus.sh <cardbox> <cardwatch> <keylog> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/inputmethods_lib.sh"
CARDBOX=$1
CARDWATCH=$2
KEYLOG=$3
XSHOT=$4

start_inputmethod_session
start_ibus yes

# GBK: the ID box asks for the engine named by its ImeName, Pinyin.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
cardbox_window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
wait_for_engine libpinyin "the ID box has the focus"
check_pinyin_entry "under GBK"

# Another program: the start-up engine again while it is active.
LC_ALL=zh_CN.GBK start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_for_engine xkb:us::eng "keylog active"
xdotool windowactivate "$cardbox_window"
wait_for_active "$CARDBOX_TITLE"
wait_for_engine libpinyin "cardbox active again"
# Closed with its ID box in focus, cardbox puts the start-up engine back.
xdotool key --clearmodifiers alt+F4
wait_for_exit "$cardbox_pid" "cardbox did not close"
wait_for_engine xkb:us::eng "cardbox closed"
# Stopped by SIGTERM with its ID box in focus, the same, and the process
# still ends by that signal.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_for_engine libpinyin "cardbox started again"
check_ended_by_signal cardbox "$cardbox_pid" TERM
wait_for_engine xkb:us::eng "cardbox stopped by SIGTERM"
stop_programs "$keylog_pid"

# UTF-8: nothing is switched; Pinyin set by hand commits UTF-8 bytes.
LC_ALL=zh_CN.UTF-8 start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
sleep 1.5 # longer than a switch would take
wait_for_engine xkb:us::eng "under UTF-8"
LC_ALL=zh_CN.UTF-8 start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_for_context keylog
ibus_set_engine libpinyin
wait_for_engine libpinyin "set by hand in keylog"
xdotool type --delay 50 zhongwen
xdotool key space
wait_for_active 'keylog e4 b8 ad e6 96 87' # 中文 in UTF-8
xdotool windowactivate "$(find_window "$CARDBOX_WINDOW_NAME")"
wait_for_active "$CARDBOX_TITLE"
wait_for_engine libpinyin "cardbox active under UTF-8"
check_pinyin_entry "under UTF-8"
ibus_set_engine xkb:us::eng
stop_programs "$keylog_pid" "$cardbox_pid"

# Reader-speed bursts through the daemon, into each program.
check_bursts "$CARDBOX" "$CARDWATCH"

# The daemon hangs, then dies: what is typed meanwhile and after arrives.
start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
check_daemon_hangs_then_dies
stop_programs "$LAST_PID"

# A name that matches no engine: the start-up one stays.
start_ibus no
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
sleep 1.5
wait_for_engine xkb:us::eng "no engine has the ImeName"
stop_programs "$LAST_PID"
