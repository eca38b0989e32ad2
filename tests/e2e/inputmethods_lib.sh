# Real input-method daemons for the end-to-end tests: fcitx5 or IBus, each
# on a private session bus, with a HOME and XDG folders of its own, inside
# the test's X server. Sourced after lib.sh.

IME_NAME='中文 (简体) - 搜狗拼音输入法'

# The daemon the test started, as start_fcitx5 or start_ibus set them:
# IM_FRAMEWORK names it, IM_PID is its process, and IM_HAS_CONTEXT <program>
# says whether it has that program's input context in focus.

# Waits until the daemon has Program's input context in focus; else fails.
wait_for_context() {
    wait_until 5 "$IM_HAS_CONTEXT" "$1" || fail "$1's input context is not registered with $IM_FRAMEWORK"
}

# A private session bus, HOME and XDG folders; exports their variables.
start_session() {
    export HOME="$E2E_WORK/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    # No service activation: a daemon the test stopped must stay gone, not
    # come back through the bus when the program calls it.
    cat >"$E2E_WORK/bus.conf" <<'CONFIG'
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
    dbus-daemon --config-file="$E2E_WORK/bus.conf" --nofork --print-address=3 3>"$E2E_WORK/bus" \
        >"$E2E_WORK/dbus.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 5 test -s "$E2E_WORK/bus" || fail "dbus-daemon did not start"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_WORK/bus")
}

# fcitx5's controller: fcitx_call <method> [<dbus-send argument>...]
fcitx_call() {
    dbus-send --session --print-reply=literal --dest=org.fcitx.Fcitx5 /controller \
        "org.fcitx.Fcitx.Controller1.$1" "${@:2}" | sed 's/^ *//'
}

# fcitx5 with one group: the US keyboard, then Pinyin, then (WithImeName)
# an input method of the test's own data folder, registered under the
# forms' ImeName and served by the Pinyin addon. Pinyin is the group's
# default. Sets the IM_ variables.
start_fcitx5() {
    local with_ime_name=$1 items
    mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME/fcitx5/inputmethod"
    items="[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=pinyin\nLayout=\n"
    if [ "$with_ime_name" = yes ]; then
        printf '[InputMethod]\nName=%s\nIcon=fcitx-pinyin\nLabel=搜\nLangCode=zh_CN\nAddon=pinyin\nConfigurable=False\n' \
            "$IME_NAME" >"$XDG_DATA_HOME/fcitx5/inputmethod/sogoupinyin.conf"
        items="$items\n[Groups/0/Items/2]\nName=sogoupinyin\nLayout=\n"
    fi
    printf "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n$items\n[GroupOrder]\n0=Default\n" \
        >"$XDG_CONFIG_HOME/fcitx5/profile"
    fcitx5 --disable=all --enable=pinyin,xim,dbusfrontend,keyboard,dbus,punctuation,classicui \
        >"$E2E_WORK/fcitx5.log" 2>&1 &
    IM_PID=$! IM_FRAMEWORK=fcitx5 IM_HAS_CONTEXT=fcitx_has_focused_context
    E2E_PIDS+=("$IM_PID")
    wait_until 10 fcitx_call CurrentInputMethod || fail "fcitx5 did not start"
    export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
}

# The input method of the input context that fcitx5 has in focus.
fcitx_current() {
    fcitx_call CurrentInputMethod
}

# Waits until fcitx5's current input method is Id; else fails, saying When.
wait_for_current() {
    wait_until 5 fcitx_current_is "$1" || fail "$2: the current input method is '$(fcitx_current)', not '$1'"
}

fcitx_current_is() {
    [ "$(fcitx_current)" = "$1" ]
}

# Whether fcitx5 has an input context of Program in focus.
fcitx_has_focused_context() {
    fcitx_call DebugInfo | grep -q "program:$1 frontend:dbus focus:1"
}

# A locale of the test's own, built from the system's sources without root.
build_locale() {
    local name=$1 charmap=$2
    export LOCPATH="$E2E_WORK/locales"
    mkdir -p "$LOCPATH"
    localedef -i zh_CN -f "$charmap" "$LOCPATH/$name" 2>"$E2E_WORK/localedef.log" ||
        [ -d "$LOCPATH/$name" ] || fail "cannot build the locale $name: $(tail -n 3 "$E2E_WORK/localedef.log")"
}

# Two CPU hogs, as a desktop busy with other work has; stop_hogs ends them.
HOGS=()
start_hogs() {
    local i
    for i in 1 2; do
        sh -c 'while :; do :; done' &
        HOGS+=($!)
        E2E_PIDS+=($!)
    done
}

stop_hogs() {
    [ "${#HOGS[@]}" -eq 0 ] || stop_programs "${HOGS[@]}"
    HOGS=()
}

# A burst of N characters: letters, digits and shifted symbols.
burst_text() {
    random_text "$1" "$1" 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()_+{}:<>?~'
}

# The test's X server, session bus and locales, as both daemons' tests
# start.
start_inputmethod_session() {
    start_x
    start_session
    build_locale zh_CN.GBK GBK
    build_locale zh_CN.UTF-8 UTF-8
}

# "zhongwen" and Space typed into cardbox's ID box with Pinyin on, then
# Return: the message shows 中文 (Case says under which locale), and is
# closed again.
check_pinyin_entry() {
    xdotool type --delay 50 zhongwen
    xdotool key space
    # The daemon commits 中文 on its own time: half a second was too little
    # with other tests running beside it (the message showed "UID: " alone).
    sleep 2
    xdotool key Return
    wait_for_active cardbox
    assert_eq "message of a pinyin entry $1" "$(box_text cardbox $'UID: 中文\r')" "$(copy_active)"
    xdotool key Return
    wait_for_active "$CARDBOX_TITLE"
}

# With cardbox's ID box in focus, the daemon hangs, then dies: what is
# typed meanwhile and after arrives. The library's watch notices a hung
# daemon within a second; keys typed after that go past the input method at
# once (one typed within that second would wait out D-Bus's 25 seconds).
check_daemon_hangs_then_dies() {
    local framework=$IM_FRAMEWORK pid=$IM_PID
    local typed
    kill -STOP "$pid"
    sleep 1.5
    xdotool type --delay 20 456
    xdotool key Return
    typed=$(date +%s%N)
    wait_until 10 sh -c '[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = cardbox ]' ||
        fail "no message while $framework hangs"
    echo "the message came $((($(date +%s%N) - typed) / 1000000)) ms after Return while $framework hangs"
    assert_eq "message while $framework hangs" "$(box_text cardbox $'UID: 456\r')" "$(copy_active)"
    xdotool key Return
    wait_for_active "$CARDBOX_TITLE"
    kill -KILL "$pid"
    kill -CONT "$pid" 2>/dev/null || true
    xdotool type --delay 20 789
    xdotool key Return
    wait_for_active cardbox
    assert_eq "message after $framework died" "$(box_text cardbox $'UID: 789\r')" "$(copy_active)"
}

# A reader-speed burst through the daemon into each of Programs, once the
# daemon has its input context.
check_bursts() {
    local text program name
    text=$(burst_text 5000)
    for program in "$@"; do
        name=$(basename "$program")
        start_program "$program"
        wait_for_active "$([ "$name" = cardbox ] && echo "$CARDBOX_TITLE" || echo "$CARDWATCH_TITLE")"
        wait_for_context "$name"
        check_burst "$name" "$([ "$name" = cardbox ] && echo UID || echo Input)" "$text"
        stop_programs "$LAST_PID"
    done
}

# An IBus component of the test's own: one engine, Name, shown as LongName,
# run by Program, which serves the component Component.
ibus_component() {
    local file=$1 component=$2 name=$3 long_name=$4 program=$5 layout=$6
    cat >"$file" <<COMPONENT
<?xml version="1.0" encoding="utf-8"?>
<component>
  <name>$component</name>
  <description>$long_name</description>
  <exec>$program</exec>
  <version>1.0</version>
  <author>The Cardbox Project</author>
  <license>MIT</license>
  <homepage>https://www.cardbox.example/</homepage>
  <textdomain>ibus</textdomain>
  <engines>
    <engine>
      <name>$name</name>
      <language>zh_CN</language>
      <license>MIT</license>
      <author>The Cardbox Project</author>
      <layout>$layout</layout>
      <longname>$long_name</longname>
      <description>$long_name</description>
      <icon>ibus-keyboard</icon>
      <rank>1</rank>
    </engine>
  </engines>
</component>
COMPONENT
}

# ibus-daemon with two engines of the test's component path: the US
# keyboard, then (WithImeName) Pinyin registered under the forms' ImeName,
# else under its own name. The US keyboard is set as a desktop's panel
# would. Sets the IM_ variables.
start_ibus() {
    local with_ime_name=$1 components="$E2E_WORK/components-$1" pinyin_name="Intelligent Pinyin"
    [ "$with_ime_name" = yes ] && pinyin_name=$IME_NAME
    mkdir -p "$components"
    ibus_component "$components/us.xml" org.freedesktop.IBus.Simple xkb:us::eng "English (US)" \
        /usr/libexec/ibus-engine-simple us
    ibus_component "$components/pinyin.xml" org.freedesktop.IBus.Libpinyin libpinyin "$pinyin_name" \
        "/usr/libexec/ibus-engine-libpinyin --ibus" default
    # No registry cache: a daemon started again with other components
    # would otherwise read the engines of the one before.
    GSETTINGS_BACKEND=memory IBUS_COMPONENT_PATH=$components ibus-daemon --xim --panel=disable \
        --config=/usr/libexec/ibus-memconf --cache=none --replace \
        >"$E2E_WORK/ibus.log" 2>&1 &
    IM_PID=$! IM_FRAMEWORK=IBus IM_HAS_CONTEXT=ibus_has_focused_context
    E2E_PIDS+=("$IM_PID")
    wait_until 10 ibus engine xkb:us::eng || fail "ibus-daemon did not start"
    IBUS_IDLE_CONTEXT=$(ibus_focused_context)
    [ -n "$IBUS_IDLE_CONTEXT" ] || fail "IBus names no input context while no program runs"
    export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
}

# The engine that IBus has set for every program.
ibus_current() {
    ibus engine 2>/dev/null || true
}

# Waits until IBus's engine is Name; else fails, saying When.
wait_for_engine() {
    wait_until 5 ibus_current_is "$1" || fail "$2: the engine is '$(ibus_current)', not '$1'"
}

ibus_current_is() {
    [ "$(ibus_current)" = "$1" ]
}

# Sets IBus's engine for every program, as a desktop's panel does. The ibus
# tool's "engine" command reports failure for an engine whose layout is
# "default", as Pinyin's is, because it has no layout to hand setxkbmap.
ibus_set_engine() {
    dbus-send --address="$(ibus address)" --print-reply --reply-timeout=10000 --dest=org.freedesktop.IBus \
        /org/freedesktop/IBus org.freedesktop.IBus.SetGlobalEngine string:"$1" >/dev/null
}

# The input context IBus has in focus: with no program focused, the
# daemon's own idle one.
ibus_focused_context() {
    dbus-send --address="$(ibus address)" --print-reply --dest=org.freedesktop.IBus /org/freedesktop/IBus \
        org.freedesktop.DBus.Properties.Get string:org.freedesktop.IBus string:CurrentInputContext |
        sed -n 's/.*object path "\(.*\)"/\1/p'
}

# Whether a program's input context is in focus with IBus (any program's:
# IBus does not say whose, so the tests keep one program focused).
ibus_has_focused_context() {
    local context
    context=$(ibus_focused_context)
    [ -n "$context" ] && [ "$context" != "$IBUS_IDLE_CONTEXT" ]
}
