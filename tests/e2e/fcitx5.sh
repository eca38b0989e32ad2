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
CARDBOX_TITLE='RFID Keyboard Input Demo1 (www.cardbox.example)'

start_inputmethod_session
start_fcitx5 yes

wait_for_current() {
    wait_until 5 sh -c '[ "$(dbus-send --session --print-reply=literal --dest=org.fcitx.Fcitx5 /controller \
        org.fcitx.Fcitx.Controller1.CurrentInputMethod | sed "s/^ *//")" = "$1" ]' _ "$1" ||
        fail "$2: the current input method is '$(fcitx_current)', not '$1'"
}

# GBK: the ID box asks for the input method named by its ImeName.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
cardbox_window=$(find_window '^RFID Keyboard Input Demo1 ')
wait_for_active "$CARDBOX_TITLE"
wait_until 5 fcitx_has_focused_context cardbox || fail "cardbox's input context is not registered with fcitx5"
wait_for_current sogoupinyin "the ID box has the focus"

# ... which is Pinyin's: "zhongwen" and Space commit 中文, sent as GBK.
check_pinyin_entry "under GBK"

# Another program, with Pinyin on in its own input context: visiting
# cardbox and coming back leaves it so.
LC_ALL=zh_CN.GBK start_program "$KEYLOG"
keylog_pid=$LAST_PID
keylog_window=$(find_window '^keylog')
wait_for_active keylog
wait_until 5 fcitx_has_focused_context keylog || fail "keylog's input context is not registered with fcitx5"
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
kill "$keylog_pid" "$cardbox_pid"
wait "$keylog_pid" "$cardbox_pid" 2>/dev/null || true

# Stopped by SIGTERM with its ID box in focus, cardbox puts the group's
# default back: Pinyin turned on in the program started next is Pinyin.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_for_current sogoupinyin "cardbox started again"
kill -TERM "$cardbox_pid"
status=0
wait "$cardbox_pid" || status=$?
assert_eq "cardbox's status after SIGTERM (128 + 15)" 143 "$status"
LC_ALL=zh_CN.GBK start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_until 5 fcitx_has_focused_context keylog || fail "keylog's input context is not registered with fcitx5"
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in keylog after cardbox stopped"
kill "$keylog_pid"
wait "$keylog_pid" 2>/dev/null || true

# UTF-8: nothing is switched; Pinyin turned on by hand commits UTF-8 bytes.
LC_ALL=zh_CN.UTF-8 start_program "$CARDBOX"
cardbox_pid=$LAST_PID
wait_for_active "$CARDBOX_TITLE"
wait_until 5 fcitx_has_focused_context cardbox || fail "cardbox's input context is not registered with fcitx5"
sleep 1.5 # longer than a switch would take
wait_for_current keyboard-us "under UTF-8"
LC_ALL=zh_CN.UTF-8 start_program "$KEYLOG"
keylog_pid=$LAST_PID
wait_for_active keylog
wait_until 5 fcitx_has_focused_context keylog || fail "keylog's input context is not registered with fcitx5"
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in keylog"
xdotool type --delay 20 zhongwen
xdotool key space
wait_for_active 'keylog e4 b8 ad e6 96 87' # 中文 in UTF-8
xdotool windowactivate "$(find_window '^RFID Keyboard Input Demo1 ')"
wait_for_active "$CARDBOX_TITLE"
xdotool key ctrl+space
wait_for_current pinyin "Ctrl+Space in cardbox"
check_pinyin_entry "under UTF-8"
kill "$keylog_pid" "$cardbox_pid"
wait "$keylog_pid" "$cardbox_pid" 2>/dev/null || true

# Reader-speed bursts through the daemon, into each program.
check_bursts fcitx5 fcitx_has_focused_context "$CARDBOX" "$CARDWATCH"

# The daemon hangs, then dies: what is typed meanwhile and after arrives.
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_for_current sogoupinyin "the ID box has the focus"
# The library's watch notices a hung daemon within a second; keys typed
# after that go past the input method at once (one typed within that second
# would wait out D-Bus's 25 seconds).
kill -STOP "$FCITX_PID"
sleep 1.5
xdotool type --delay 20 456
xdotool key Return
wait_until 10 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = cardbox ]' ||
    fail "no message while fcitx5 hangs"
assert_eq "message while fcitx5 hangs" "$(box_text cardbox $'UID: 456\r')" "$(copy_active)"
xdotool key Return
wait_for_active "$CARDBOX_TITLE"
kill -KILL "$FCITX_PID"
kill -CONT "$FCITX_PID" 2>/dev/null || true
xdotool type --delay 20 789
xdotool key Return
wait_for_active cardbox
assert_eq "message after fcitx5 died" "$(box_text cardbox $'UID: 789\r')" "$(copy_active)"

# A name that matches nothing: the start-up input method stays.
kill "$LAST_PID"
wait "$LAST_PID" 2>/dev/null || true
start_fcitx5 no
LC_ALL=zh_CN.GBK start_program "$CARDBOX"
wait_for_active "$CARDBOX_TITLE"
wait_until 5 fcitx_has_focused_context cardbox || fail "cardbox's input context is not registered with fcitx5"
sleep 1.5
wait_for_current keyboard-us "no input method has the ImeName"
