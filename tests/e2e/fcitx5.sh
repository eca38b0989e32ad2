#!/usr/bin/env bash
# The programs with a real fcitx5 (its Qt frontend, its Pinyin addon) on a
# private session bus in the test's own X server:
#  1. each program's input context is registered with the daemon;
#  2. 5,000 characters at reader speed, capitals and shifted symbols among
#     them, arrive in each program exactly once and in order;
#  3. Chinese typed with pinyin arrives as the locale's bytes: GBK under
#     zh_CN.GBK, UTF-8 under zh_CN.UTF-8, and the message shows 中文;
#  4. under GBK, focusing the ID box makes the input method named by its
#     ImeName current, activating another program leaves that program's
#     own input method as it was, stopping cardbox with SIGTERM puts the
#     group's default back, a name that matches nothing leaves the
#     start-up one, and under UTF-8 nothing is switched;
#  5. while the daemon hangs, and after it died, no key typed is lost and
#     none waits for it.
# Usage: fcitx5.sh <cardbox> <cardwatch> <keylog> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/inputmethods_lib.sh"
CARDBOX=$1
CARDWATCH=$2
KEYLOG=$3
XSHOT=$4

start_inputmethod_session
start_fcitx5 yes

# GBK: the ID box asks for the input method named by its ImeName.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
cardbox_window=$(find_window "$CARDBOX_WINDOW_NAME")
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
wait_for_current sogoupinyin "the ID box has the focus"

# ... which is Pinyin's: "zhongwen" and Space commit 中文, sent as GBK.
check_pinyin_entry "under GBK"

# Another program, with Pinyin on in its own input context: visiting
# cardbox and coming back leaves it so.
LC_ALL=zh_CN.GBK start_program "$KEYLOG"
keylog_pid=$LAST_PID
keylog_window=$(find_window '^keylog')
wait_for_active keylog
wait_for_context keylog
wait_for_current keyboard-us "keylog starts with the keyboard"
fcitx_call SetCurrentIM string:pinyin >/dev/null
wait_for_current pinyin "keylog switched to Pinyin"
xdotool windowactivate "$cardbox_window"
wait_for_active "$CARDBOX_TITLE"
wait_for_current sogoupinyin "cardbox active again"
xdotool windowactivate "$keylog_window"
wait_for_active keylog
wait_for_current pinyin "keylog active again"
xdotool type --delay 20 zhongwen
xdotool key space
wait_for_active 'keylog d6 d0 ce c4' # 中文 in GBK, one Character a byte
stop_programs "$keylog_pid" "$cardbox_pid"

# Stopped by SIGTERM with its ID box in focus, cardbox puts the group's
# default back: Pinyin turned on in the program started next is Pinyin.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_for_current sogoupinyin "cardbox started again"
check_ended_by_signal cardbox "$cardbox_pid" TERM
LC_ALL=zh_CN.GBK start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_for_context keylog
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in keylog after cardbox stopped"
stop_programs "$keylog_pid"

# UTF-8: nothing is switched; Pinyin turned on by hand commits UTF-8 bytes.
LC_ALL=zh_CN.UTF-8 start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
sleep 1.5 # longer than a switch would take
wait_for_current keyboard-us "under UTF-8"
LC_ALL=zh_CN.UTF-8 start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_for_context keylog
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in keylog"
xdotool type --delay 20 zhongwen
xdotool key space
wait_for_active 'keylog e4 b8 ad e6 96 87' # 中文 in UTF-8
xdotool windowactivate "$(find_window "$CARDBOX_WINDOW_NAME")"
wait_for_active "$CARDBOX_TITLE"
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in cardbox"
check_pinyin_entry "under UTF-8"
stop_programs "$keylog_pid" "$cardbox_pid"

# Reader-speed bursts through the daemon, into each program.
check_bursts "$CARDBOX" "$CARDWATCH"

# The daemon hangs, then dies: what is typed meanwhile and after arrives.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_for_current sogoupinyin "the ID box has the focus"
check_daemon_hangs_then_dies

# A name that matches nothing: the start-up input method stays.
stop_programs "$LAST_PID"
start_fcitx5 no
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_for_context cardbox
sleep 1.5
wait_for_current keyboard-us "no input method has the ImeName"
