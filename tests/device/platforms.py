"""The programs each desktop of the guest runs, and what differs between
the roads they take, as data: how a program is started and in what
environment, how its box's copied text ends its lines, the keys that
select its list, where the desktop is to put its box, and what else the
road brings (an input method, a fault known upstream).
"""

import os

import facts

# Under GNOME Shell, XWayland makes the keys held as mutter hands its
# surface the keyboard into key state, never into presses: keys typed as
# a window takes the focus are lost, in every X11 program.
XWAYLAND_UNDER_MUTTER = ("XWayland under GNOME Shell loses keys typed as a window takes the focus "
                         "(docs/upstream/xwayland-focus-handover.md)")
# KWin hands XWayland's surface the keyboard after the X focus too, and
# under KWin 5.27 the same keys were lost (the first digit of a card after
# a start, a Ctrl+C as the box appears).
XWAYLAND_UNDER_KWIN = ("XWayland under KWin loses keys typed as a window takes the focus "
                       "(docs/upstream/xwayland-focus-handover.md)")
# mutter names a new Wayland window focused before it gives the window's
# surface the keyboard, and a card typed in between reaches no client: the
# program's WAYLAND_DEBUG shows the wl_keyboard.enter and none of the keys.
MUTTER_BEFORE_THE_KEYBOARD = ("mutter names a new Wayland window focused before it gives it the keyboard, and "
                              "keys typed in between reach no client (docs/upstream/xwayland-focus-handover.md)")


class Platform:
    def __init__(self, road, env=None, forced=False, line_end="\r\n", select_all=(("a", "ctrl"),), box="",
                 input_method=False, known_fault=None, client=None, known_at_start=None):
        self.road = road  # x11, wine, wayland, xwayland, with +pinyin where an input method runs
        self.env = dict(env or {})
        self.forced = forced  # the road is set by QT_QPA_PLATFORM, not the one a person gets
        self.line_end = line_end  # of the box's copied text, as it reaches the clipboard
        self.select_all = select_all  # the key presses that select the whole list
        self.box = box  # the rules of box_rules that the box's place is held to
        self.input_method = input_method
        self.known_fault = known_fault  # why cards may arrive wrong on this road, counted apart
        self.client = client  # the kind of client the desktop must see the box as (wayland, x11)
        self.known_at_start = known_at_start  # why the first card after a start may arrive wrong

    @property
    def wine(self):
        return self.road == "wine"


QT = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0"}
GBK = {"LC_ALL": "zh_CN.GBK"}
WINE = {"WINEPREFIX": "/home/tester/.wine", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
NATIVE = {"QT_QPA_PLATFORM": "wayland"}

X11 = Platform("x11", QT, box="openbox")
X11_PINYIN = Platform("x11+pinyin", dict(QT, **GBK), box="openbox", input_method=True)
# Windows' edit control selects with Ctrl+Home, Ctrl+Shift+End; Wine's
# clipboard bridge gives X programs each CR LF as LF.
WINE_X11 = Platform("wine", WINE, line_end="\n", select_all=(("home", "ctrl"), ("end", "ctrl", "shift")),
                    box="openbox-wine")
SWAY_NATIVE = Platform("wayland", dict(QT, **NATIVE), forced=True, box="sway")
SWAY_NATIVE_PINYIN = Platform("wayland+pinyin", dict(QT, **NATIVE, **GBK), forced=True, box="sway",
                              input_method=True)
SWAY_XWAYLAND = Platform("xwayland", QT, box="sway")
# Qt 6.4's Wayland client crashed in its event thread under GNOME Shell 43
# now and then (the guest kernel's "general protection fault ... in
# libQt6Core"): there the programs take XWayland, and the native road is
# measured beside it.
QT64_WAYLAND_CRASH = "Qt 6.4's Wayland client crashed in its event thread under GNOME Shell 43"
GNOME_NATIVE = Platform("wayland", QT, box="mutter", client="wayland", known_at_start=MUTTER_BEFORE_THE_KEYBOARD)
GNOME_XWAYLAND = Platform("xwayland", dict(QT, QT_QPA_PLATFORM="xcb"), forced=True, box="mutter",
                          known_fault=XWAYLAND_UNDER_MUTTER, client="x11")
GNOME_XWAYLAND_QT64 = Platform("xwayland", QT, box="mutter", client="x11")
GNOME_NATIVE_QT64 = Platform("wayland", dict(QT, **NATIVE), forced=True, box="mutter", client="wayland",
                             known_fault=QT64_WAYLAND_CRASH)
# Under KDE Plasma the programs run natively, as under GNOME Shell: KWin
# hands XWayland's surface the keyboard after the X focus as mutter does.
KWIN_NATIVE = Platform("wayland", QT, box="kwin", client="wayland")
KWIN_NATIVE_PINYIN = Platform("wayland+pinyin", dict(QT, **GBK), box="kwin", client="wayland", input_method=True)
KWIN_XWAYLAND = Platform("xwayland", dict(QT, QT_QPA_PLATFORM="xcb"), forced=True, box="kwin", client="x11",
                         known_fault=XWAYLAND_UNDER_KWIN)


class Program:
    """One program on one road."""

    def __init__(self, name, platform):
        self.name = name
        self.platform = platform
        self.form = facts.form_caption(name)
        self.prefix = facts.message_prefix(name)
        self.caption = name  # the application's title: the program's file name
        self.has_list = name == "cardbox"

    @property
    def label(self):
        # No comma in it: --programs lists labels with commas between.
        road = ("forced " if self.platform.forced else "") + self.platform.road
        return "%s (%s)" % (self.name + (".exe" if self.platform.wine else ""), road)

    @property
    def file_label(self):
        return self.label.replace(" ", "-").replace("(", "").replace(")", "")

    def command(self):
        if self.platform.wine:
            return ["wine", "/payload/windows/%s.exe" % self.name]
        return ["/payload/bin/%s" % self.name]

    def expected_box(self, entry):
        return facts.box_text(self.caption, self.prefix + entry, self.platform.line_end)

    def message_of(self, text):
        """The entry a box's copied text shows."""
        lines = text.split(self.platform.line_end)
        message = lines[3] if len(lines) > 3 else ""
        return message[len(self.prefix):] if message.startswith(self.prefix) else message


def programs_of(session, qt=(6, 8)):
    """The programs a session runs, each as a person starts it there first;
    Qt is the guest's (major, minor), which decides GNOME's road."""
    both = lambda platform: [Program("cardbox", platform), Program("cardwatch", platform)]  # noqa: E731
    gnome = both(GNOME_NATIVE) + both(GNOME_XWAYLAND) if qt >= (6, 8) else \
        both(GNOME_XWAYLAND_QT64) + both(GNOME_NATIVE_QT64)
    return {
        "x11": both(X11) + [Program("cardbox", X11_PINYIN)],
        "wine": both(WINE_X11),
        "sway": both(SWAY_XWAYLAND) + both(SWAY_NATIVE) + [Program("cardbox", SWAY_NATIVE_PINYIN)],
        "gnome": gnome,
        "kde": both(KWIN_NATIVE) + [Program("cardbox", KWIN_NATIVE_PINYIN)] + both(KWIN_XWAYLAND),
    }[session]


def packages_of(image):
    """The packages a guest image holds, by name, with their versions, from
    the list make-image writes; none where there is no list."""
    try:
        with open(os.path.join(image, "packages")) as source:
            return dict(line.rstrip("\n").partition(" ")[::2] for line in source)
    except OSError:
        return {}


def qt_of(image):
    """The Qt version of a guest image, as (major, minor), from its
    package list; (0, 0) where it names none."""
    for name, version in packages_of(image).items():
        if name.startswith("libqt6core6"):
            try:
                major, minor = version.split(".")[:2]
                return int(major), int(minor)
            except ValueError:
                break
    return 0, 0


def payload_missing(build, windows_build, session):
    """What the build lacks for Session, or None."""
    if session == "wine":
        exe = os.path.join(windows_build or "", "cardbox", "cardbox.exe")
        if not windows_build or not os.path.exists(exe):
            return "there is no Windows build (scripts/build-windows makes it)"
    return None


def started_with_the_session(session, qt=(6, 8), release="12"):
    """The program a session's desktop starts with itself, as a person's
    autostart entry has it, on the road a person gets there; None for
    Wine's. One program a boot, for the desktop to start once: cardwatch
    and cardbox in turn by desktop and release, so that each release starts
    both, and each desktop both across Debian 12 and 13."""
    desktops = ("x11", "sway", "gnome", "kde")
    if session not in desktops:
        return None
    first = {}
    for program in programs_of(session, qt):
        if not program.platform.forced and not program.platform.input_method:
            first.setdefault(program.name, program)
    turn = (desktops.index(session) + (1 if release == "13" else 0)) % 2
    return first[("cardwatch", "cardbox")[turn]]
