"""The desktops the agent starts in the guest, each fed by the USB keyboard
through the kernel and libinput: Xorg with openbox, sway, and GNOME Shell
on Wayland (mutter's native backend on the seat systemd-logind gives it),
and KWin on Wayland.
Each tells the agent what it shows in the same words: the active window
and the others, the clipboard, pictures, the keymap."""

import functools
import glob
import json
import os
import pwd
import re
import shlex
import subprocess
import threading
import time

PAYLOAD = "/payload"
GUEST = os.path.join(PAYLOAD, "guest")
USER = "tester"
HOME = "/home/tester"
UID = pwd.getpwnam(USER).pw_uid
GID = pwd.getpwnam(USER).pw_gid
RUNTIME = "/run/user/%d" % UID

Failure = RuntimeError  # the agent gives its own


# Processes run as the user at the desk, as runuser would start them but
# without the PAM session it opens, which costs an emulated guest a tenth
# of a second a call; subprocess changes the user before exec, in C, which
# is safe beside the agent's threads.
AS_USER = {"user": UID, "group": GID, "extra_groups": os.getgrouplist(USER, GID), "cwd": HOME}


def spawn(argv, env, **options):
    """Starts Argv as the user at the desk, with Env alone."""
    return subprocess.Popen(argv, env=env, **AS_USER, **options)


def wait_for(what, test, timeout, log=None, step=0.1):
    """Waits until Test gives something true and returns it, asking every
    Step seconds; else fails, naming What and the log to read."""
    deadline = time.monotonic() + timeout
    while True:
        result = test()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("%s within %d s%s" % (what, timeout, "; see %s" % log if log else ""))
        time.sleep(step)


def start_user_unit(unit, command, results, env, tty=None):
    """Starts Command as the user at the desk in a login session of
    logind's, as a display manager would: on the first console (and so on
    seat0) where TTY is given."""
    log = os.path.join(results, unit + ".log")
    argv = ["systemd-run", "--unit=" + unit, "--collect", "-p", "PAMName=login", "-p", "User=" + USER,
            "-p", "WorkingDirectory=" + HOME, "-p", "StandardOutput=file:" + log, "-p", "StandardError=file:" + log]
    if tty:
        argv += ["-p", "TTYPath=" + tty, "-p", "StandardInput=tty", "-p", "TTYReset=yes", "-p", "TTYVHangup=yes"]
    for name, value in sorted(env.items()):
        argv.append("--setenv=%s=%s" % (name, value))
    subprocess.run(argv + command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return log


def unit_running(unit):
    state = subprocess.run(["systemctl", "is-active", unit], capture_output=True, text=True).stdout.strip()
    return state in ("active", "activating")


def opened_by_another(device, agent):
    """Whether a process other than the agent has Device open."""
    for fd in glob.glob("/proc/[0-9]*/fd/*"):
        if fd.startswith("/proc/%d/" % agent):
            continue
        try:
            if os.readlink(fd) == device:
                return True
        except OSError:
            pass
    return False


def one(pattern):
    found = sorted(glob.glob(pattern))
    return found[0] if found else None


class Desktop:
    name = "?"
    units = []
    # Whether set_clipboard returns at once; else the agent runs it beside
    # the card being typed.
    instant_clipboard = False
    # Whether the desktop draws on the guest's display device, so that
    # QEMU's picture of it shows what a person sees (Xorg's dummy screen
    # is not on it).
    on_display = True

    def clipboard_elsewhere(self):
        """What else tells where a copy went, for a copy that did not come."""
        return ""

    def __init__(self, results, screen, autostart=None):
        self.results = results
        self.screen = screen  # (width, height) of the guest's screen
        # A program the desktop starts with its session, as a person's
        # autostart entry has it started: {"name", "command", "env"}.
        self.autostart = autostart
        self.env = {"HOME": HOME, "USER": USER, "LOGNAME": USER, "PATH": "/usr/local/bin:/usr/bin:/bin",
                    "XDG_RUNTIME_DIR": RUNTIME, "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/bus" % RUNTIME,
                    "LANG": "en_US.UTF-8"}
        self.input_method_process = None

    def environment(self):
        return self.env

    def run(self, argv, timeout=30, check=True, input=None, env=None):
        environment = dict(self.env)
        environment.update(env or {})
        result = subprocess.run(argv, env=environment, capture_output=True, timeout=timeout, input=input,
                                **AS_USER)
        result.stdout = result.stdout.decode("utf-8", "replace")
        result.stderr = result.stderr.decode("utf-8", "replace")
        if check and result.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(argv[:3]), result.returncode, result.stderr.strip()))
        return result

    def facts(self):
        return {}

    # An emulated guest can stall its display server for longer than the
    # repeat delay, which then repeats a key whose release it takes late
    # (GNOME Shell under TCG repeated one 34 times); a reader never holds a
    # key that long, so the guests' desktops repeat none. A key that still
    # comes late is told by the kernel's own log.
    def stop_key_repeat(self):
        pass

    def stop(self):
        watcher = getattr(self, "watcher", None)
        if watcher and watcher.poll() is None:
            watcher.terminate()
        if self.input_method_process and self.input_method_process.poll() is None:
            self.input_method_process.terminate()
        self.stop_autostart_entries()
        for unit in reversed(self.units):
            subprocess.run(["systemctl", "stop", unit], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def autostart_command(self):
        """The autostarted program's command line, its environment in it,
        as a shell reads it."""
        program = self.autostart
        return shlex.join(["env"] + ["%s=%s" % item for item in sorted(program["env"].items())] +
                          program["command"])

    # GNOME and Plasma start the XDG autostart entries through the user's
    # systemd manager: its generator makes a unit of each entry, which the
    # session's xdg-desktop-autostart.target (started only as a session's
    # dependency) starts once the shell is up, in the environment the
    # session gave the manager. Here that unit is started by its name.
    AUTOSTART_ENTRY = os.path.join(HOME, ".config/autostart/cardboxdevicetest.desktop")
    AUTOSTART_UNIT = "app-cardboxdevicetest@autostart.service"
    SESSION_ENVIRONMENT = ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE")

    def start_autostart_entries(self):
        if not self.autostart:
            return
        os.makedirs(os.path.dirname(self.AUTOSTART_ENTRY), exist_ok=True)
        with open(self.AUTOSTART_ENTRY, "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n" % (
                self.autostart["name"], self.autostart_command()))
        self.start_session_unit(self.AUTOSTART_UNIT)

    def start_session_unit(self, unit, check=True, timeout=30):
        """Starts the user's Unit as a session starts it: its files in
        ~/.config read again, in the environment the session gave the
        user's manager."""
        subprocess.run(["chown", "-R", USER + ":" + USER, os.path.join(HOME, ".config")], check=True)
        self.run(["systemctl", "--user", "import-environment"] +
                 [name for name in self.SESSION_ENVIRONMENT if name in self.env])
        self.run(["systemctl", "--user", "daemon-reload"])
        return self.run(["systemctl", "--user", "start", unit], check=check, timeout=timeout)

    def stop_autostart_entries(self):
        if not os.path.exists(self.AUTOSTART_ENTRY):
            return
        os.remove(self.AUTOSTART_ENTRY)
        self.run(["systemctl", "--user", "stop", self.AUTOSTART_UNIT], check=False)
        self.run(["systemctl", "--user", "reset-failed", self.AUTOSTART_UNIT], check=False)
        self.run(["systemctl", "--user", "unset-environment"] + list(self.SESSION_ENVIRONMENT), check=False)
        self.run(["systemctl", "--user", "daemon-reload"], check=False)

    # fcitx5 with Pinyin, an input method registered under ImeName among
    # its items, as the in-process and end-to-end tests give it.
    def start_input_method(self, ime_name):
        config = os.path.join(HOME, ".config/fcitx5")
        methods = os.path.join(HOME, ".local/share/fcitx5/inputmethod")
        for folder in (config, methods):
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(methods, "sogoupinyin.conf"), "w") as out:
            out.write("[InputMethod]\nName=%s\nIcon=fcitx-pinyin\nLabel=搜\nLangCode=zh_CN\nAddon=pinyin\n"
                      "Configurable=False\n" % ime_name)
        with open(os.path.join(config, "profile"), "w") as out:
            out.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                      "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                      "[Groups/0/Items/2]\nName=sogoupinyin\nLayout=\n\n[GroupOrder]\n0=Default\n")
        subprocess.run(["chown", "-R", USER + ":" + USER, os.path.join(HOME, ".config"),
                        os.path.join(HOME, ".local")], check=True)
        log = open(os.path.join(self.results, "fcitx5.log"), "ab")
        command = ["fcitx5", "--disable=all", "--enable=pinyin,xim,dbusfrontend,keyboard,dbus,punctuation,classicui"]
        self.input_method_process = spawn(command, dict(self.env), stdout=log, stderr=subprocess.STDOUT)
        wait_for("fcitx5 answering on the session bus", lambda: self.input_method() is not None, 30,
                 os.path.join(self.results, "fcitx5.log"))
        # A second after it starts, fcitx5 loads the engine of its default
        # input method, Pinyin's, and answers nothing until it has: seconds
        # in a busy guest, which outlasted cardbox's switch to its ImeName.
        # A person's fcitx5 has long done so when a program starts: the
        # programs start once it answers a call made after that second.
        time.sleep(1.5)
        settled = self.current_input_method(["--reply-timeout=60000"], 70)
        if settled.returncode != 0:
            raise Failure("fcitx5 did not answer after loading its default input method: %s; see %s"
                          % (settled.stderr.strip(), os.path.join(self.results, "fcitx5.log")))
        self.env.update({"QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"})

    def input_method(self):
        # A call to a name nobody owns yet makes the bus start fcitx5 from
        # its service file, a second one with every addon: its Wayland one
        # crashed sway 1.10. The name is asked for only once it is owned.
        owned = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"],
                         check=False, timeout=10)
        if owned.stdout.split()[-1:] != ["true"]:
            return None
        result = self.current_input_method([], 10)
        return result.stdout.strip() if result.returncode == 0 else None

    def current_input_method(self, options, timeout):
        """fcitx5's controller asked for its current input method, with
        dbus-send's Options, within Timeout seconds."""
        return self.run(["dbus-send", "--session", "--print-reply=literal"] + options +
                        ["--dest=org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1.CurrentInputMethod"],
                        check=False, timeout=timeout)


class X11(Desktop):
    """Xorg on the dummy screen, its keyboard found by udev and driven by
    libinput, openbox in a login session of the user at the desk."""

    name = "x11"
    units = ["cardbox-openbox", "cardbox-xorg"]
    instant_clipboard = True  # and libX11 wants one thread
    on_display = False

    def __init__(self, results, screen, autostart=None):
        super().__init__(results, screen, autostart)
        import xlib

        xorg_log = os.path.join(results, "Xorg.log")
        config = self.xorg_config()
        subprocess.run(["systemd-run", "--unit=cardbox-xorg", "--collect", "Xorg", ":0", "vt1", "-keeptty",
                        "-nolisten", "tcp", "-noreset", "-config", config, "-logfile", xorg_log],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = ":0"
        wait_for("Xorg listening at :0", lambda: os.path.exists("/tmp/.X11-unix/X0"), 60, xorg_log)
        self.display = wait_for("Xorg answering at :0", lambda: self.open(xlib), 30, xorg_log)
        # openbox-session starts a session's programs as openbox's startup
        # command, once openbox manages the screen.
        startup = ["--startup", self.autostart_command()] if self.autostart else []
        log = start_user_unit("cardbox-openbox", ["openbox"] + startup, results, {"DISPLAY": ":0"})
        wait_for("openbox managing the screen", lambda: self.display.property(self.display.root,
                                                                               "_NET_SUPPORTING_WM_CHECK"), 60, log)
        wait_for("the user's session bus", lambda: os.path.exists(RUNTIME + "/bus"), 30, log)
        wait_for("a keyboard in Xorg", self.keyboard_in_xorg, 30, xorg_log)
        self.stop_key_repeat()

    def xorg_config(self):
        """The dummy screen's configuration for the guest's screen, with
        the blanking VESA's 1024 x 768 mode has."""
        width, height = self.screen
        timings = (width, width + 24, width + 160, width + 320, height, height + 3, height + 9, height + 38)
        with open(os.path.join(GUEST, "xorg-dummy.conf")) as source:
            text = source.read() % {"mode": "%dx%d" % (width, height), "clock": timings[3] * timings[7] * 60 / 1e6,
                                    "timings": " ".join(map(str, timings))}
        path = os.path.join(self.results, "xorg-dummy.conf")
        with open(path, "w") as out:
            out.write(text)
        return path

    def stop_key_repeat(self):
        # Each keyboard the server adds repeats until told otherwise.
        self.run(["xset", "r", "off"])

    @staticmethod
    def open(xlib):
        try:
            return xlib.Display(":0")
        except OSError:
            return None

    def keyboard_in_xorg(self):
        with open(os.path.join(self.results, "Xorg.log"), errors="replace") as log:
            return "QEMU USB Keyboard" in log.read()

    def facts(self):
        return {"xorg": self.run(["sh", "-c", "Xorg -version 2>&1 | sed -n 's/^X.Org X Server //p'"]).stdout.strip(),
                "openbox": self.run(["openbox", "--version"]).stdout.split("\n")[0]}

    def window(self, window):
        geometry = self.display.geometry(window)
        if not geometry:
            return None
        client, outer = geometry
        return {"id": window, "title": self.display.title(window), "client": client, "outer": outer,
                "transient_for": (self.display.property(window, "WM_TRANSIENT_FOR") or [0])[0],
                "type": [self.atom_name(atom) for atom in self.display.property(window, "_NET_WM_WINDOW_TYPE") or []],
                "state": [self.atom_name(atom) for atom in self.display.property(window, "_NET_WM_STATE") or []]}

    def atom_name(self, atom):
        for name in ("_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL",
                     "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_FOCUSED"):
            if self.display.atom(name) == atom:
                return name
        return str(atom)

    def active_window(self, focus=True):
        active = self.display.active()
        if not active:
            return None
        window = self.window(active)
        # A window manager names a window active as it asks it to take the
        # focus, which the window does a moment later (Wine takes it
        # itself): keys typed meanwhile go to the window focused before.
        if window and focus and not self.display.within(self.display.focus(), active):
            window["keyboard_focus"] = False
        return window

    def windows(self):
        return [window for window in map(self.window, self.display.clients()) if window]

    # xclip holds a mark on the clipboard while a card is typed, serving it
    # to whoever asks (Wine asks each new owner at once, and waits for the
    # answer), so that Ctrl+C is what takes the clipboard; the text is then
    # asked of whoever took it, in the process.
    def clipboard(self):
        if self.display.clipboard_owner() == self.mark_owner:
            return self.clipboard_mark
        return self.display.clipboard_text()

    def set_clipboard(self, text):
        before = self.display.clipboard_owner()
        server = spawn(["xclip", "-selection", "clipboard", "-i"], dict(self.env), stdin=subprocess.PIPE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        server.communicate(text.encode())
        self.clipboard_mark = text
        self.mark_owner = wait_for("xclip holding the clipboard", lambda: self.new_owner(before), 10, step=0.01)

    def new_owner(self, before):
        owner = self.display.clipboard_owner()
        return owner if owner not in (0, before) else 0

    def set_layout(self, name):
        self.run(["setxkbmap", "-layout", name])

    def screenshot(self, path):
        self.run([os.path.join(PAYLOAD, "bin/xshot"), path], env={"QT_QPA_PLATFORM": "xcb"})


class WaylandClipboard:
    """The clipboard through the compositor's data-control protocol, as
    wl-clipboard reads and sets it."""

    def clipboard(self):
        result = self.run(["wl-paste", "--no-newline"], check=False, timeout=10)
        return result.stdout if result.returncode == 0 else None

    # How many times a mark is offered, and for how long each is waited for.
    MARK_OFFERS = 1
    MARK_SECONDS = 10

    def set_clipboard(self, text):
        # wl-copy serves the selection from a process of its own, which
        # keeps what it was given for output open: none is given.
        log = os.path.join(self.results, "wl-copy.log")
        for offer in range(1, self.MARK_OFFERS + 1):
            with open(log, "ab") as errors:
                if offer > 1:
                    errors.write(b"the mark %s did not hold: offered again\n" % text.encode())
                spawn(["wl-copy", "--", text], dict(self.env), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                      stderr=errors).wait(30)
            try:
                wait_for("wl-copy holding the clipboard", lambda: self.clipboard() == text, self.MARK_SECONDS, log)
                return
            except Failure as error:
                if offer < self.MARK_OFFERS:
                    continue
                pasted = self.run(["wl-paste", "--no-newline"], check=False, timeout=10)
                raise Failure("%s (wl-paste gives %r%s)" % (error, pasted.stdout[:80],
                                                            pasted.stderr.strip())) from None


class Sway(WaylandClipboard, Desktop):
    """sway on the guest's display device (virtio-gpu, the pixman
    renderer), on the seat logind gives its login session, with
    XWayland."""

    name = "sway"
    units = ["cardbox-sway"]

    def __init__(self, results, screen, autostart=None):
        super().__init__(results, screen, autostart)
        config = os.path.join(results, "sway.conf")
        with open(config, "w") as out:
            out.write("include %s\noutput * mode %dx%d\n" % ((os.path.join(GUEST, "sway.conf"),) + tuple(screen)))
            if self.autostart:
                out.write("exec %s\n" % self.autostart_command())  # as a person's sway configuration starts it
        log = start_user_unit("cardbox-sway", ["sway", "-c", config], results,
                              {"WLR_RENDERER": "pixman", "WLR_NO_HARDWARE_CURSORS": "1", "XDG_SESSION_TYPE": "wayland",
                               "XDG_CURRENT_DESKTOP": "sway"}, tty="/dev/tty1")
        socket = wait_for("sway's IPC socket", lambda: one(RUNTIME + "/sway-ipc.*.sock"), 60, log)
        self.env["SWAYSOCK"] = socket
        display = wait_for("sway's Wayland socket", lambda: one(RUNTIME + "/wayland-[0-9]"), 30, log)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(display)
        wait_for("sway answering", lambda: self.run(["swaymsg", "-t", "get_version"], check=False).returncode == 0,
                 30, log)
        # XWayland starts with the first X client; its display is given.
        self.env["DISPLAY"] = ":0"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        wait_for("a keyboard in sway", lambda: any(device.get("type") == "keyboard" and "QEMU" in device.get("name", "")
                                                   for device in self.message("get_inputs")), 30, log)
        self.stop_key_repeat()
        self.watch_focus()

    # Asking for sway's whole tree costs a process and a parse each time:
    # sway's window events keep the focused window instead.
    def watch_focus(self):
        self.focused = None
        self.focus_lock = threading.Lock()
        # swaymsg writes its events through stdio, which holds them back
        # from a pipe.
        log = os.path.join(self.results, "swaymsg-subscribe.log")
        with open(log, "ab") as errors:
            self.watcher = spawn(["stdbuf", "-o0", "swaymsg", "-m", "-r", "-t", "subscribe", '["window"]'],
                                 dict(self.env), stdout=subprocess.PIPE, stderr=errors)
        threading.Thread(target=self.follow_windows, daemon=True).start()
        # swaymsg prints no answer to a subscription it follows: a second
        # is ample for it to subscribe, well before any program starts.
        time.sleep(1)
        if self.watcher.poll() is not None:
            raise Failure("swaymsg could not follow sway's window events (status %s); see %s" %
                          (self.watcher.poll(), log))
        node = next((node for node in self.nodes() if node.get("focused")), None)
        with self.focus_lock:
            self.focused = self.focused or node

    def follow_windows(self):
        decoder = json.JSONDecoder()
        pending = ""
        for chunk in iter(lambda: self.watcher.stdout.read1(65536), b""):
            pending += chunk.decode("utf-8", "replace")
            while True:
                pending = pending.lstrip()
                try:
                    event, end = decoder.raw_decode(pending)
                except ValueError:
                    break
                pending = pending[end:]
                self.window_event(event.get("change"), event.get("container") or {})

    def window_event(self, change, node):
        node["cardbox_at"] = time.monotonic()
        with self.focus_lock:
            same = self.focused is not None and self.focused.get("id") == node.get("id")
            if change == "focus" or (same and change != "close"):
                self.focused = node
            elif same and change == "close":
                self.focused = None

    def stop_key_repeat(self):
        self.message("command", "input type:keyboard repeat_rate 0")

    def message(self, kind, *arguments):
        result = self.run(["swaymsg", "-r", "-t", kind] + list(arguments), check=False)
        if result.returncode != 0:
            raise Failure("swaymsg -t %s failed: %s" % (kind, (result.stderr or result.stdout).strip()))
        return json.loads(result.stdout)

    def facts(self):
        return {"sway": self.message("get_version").get("human_readable")}

    def nodes(self):
        stack = [self.message("get_tree")]
        while stack:
            node = stack.pop()
            if node.get("pid"):
                yield node
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))

    @staticmethod
    def window(node):
        rect = node.get("rect", {})
        decoration = node.get("deco_rect", {})
        return {"id": node.get("id"), "title": node.get("name"), "shell": node.get("shell"),
                "app_id": node.get("app_id") or (node.get("window_properties") or {}).get("class"),
                "outer": [rect.get("x"), rect.get("y") - decoration.get("height", 0), rect.get("width"),
                          rect.get("height") + decoration.get("height", 0)],
                "floating": node.get("type") == "floating_con", "focused": node.get("focused"),
                "pid": node.get("pid"), "at": node.get("cardbox_at")}

    def active_window(self, focus=True):
        with self.focus_lock:
            node = self.focused
        return self.window(node) if node else None

    def windows(self):
        windows = [self.window(node) for node in self.nodes()]
        outputs = self.message("get_outputs")
        for window in windows:
            window["outputs"] = [output.get("rect") for output in outputs]
        return windows

    def set_layout(self, name):
        self.message("command", "input type:keyboard xkb_layout " + name)

    def screenshot(self, path):
        self.run(["grim", path])


# GNOME Shell answers Eval in unsafe mode only; the test's guest asks it
# for what it shows, as the looking glass would. What a window is, in the
# words the other desktops use:
GNOME_DESCRIBE = """
const describe = w => {
  const kinds = {0: 'normal', 3: 'dialog', 4: 'modal_dialog'};
  const r = w.get_frame_rect();
  const a = w.get_work_area_current_monitor();
  const parent = w.get_transient_for();
  return {title: w.get_title(), outer: [r.x, r.y, r.width, r.height],
          client: w.get_client_type() === 0 ? 'wayland' : 'x11',
          type: kinds[w.get_window_type()] || String(w.get_window_type()),
          transient_for: parent ? parent.get_title() : null, attached: w.is_attached_dialog(),
          resizable: w.allows_resize(), can_maximize: w.can_maximize(), can_minimize: w.can_minimize(),
          focused: w.has_focus(), work_area: [a.x, a.y, a.width, a.height]};
};
"""

GNOME_WINDOWS = GNOME_DESCRIBE + """
global.get_window_actors().map(a => a.meta_window).filter(w => !w.is_override_redirect()).map(describe)
"""

# Asking the shell costs a process and a round of its main loop each time,
# which an emulated guest feels while a program draws its box: the shell
# writes the focused window and the clipboard to files of the user's as
# they change, and the agent reads those.
GNOME_WATCH = GNOME_DESCRIBE + """
(() => {
  const GLib = imports.gi.GLib, Meta = imports.gi.Meta, St = imports.gi.St;
  const put = (name, value) => GLib.file_set_contents('%(runtime)s/cardbox-' + name + '.json', JSON.stringify(value));
  let watched = null, titleChanged = 0;
  const focus = () => {
    const w = global.display.focus_window;
    put('focus', w ? Object.assign(describe(w), {at: GLib.get_monotonic_time() / 1e6}) : null);
  };
  const follow = () => {
    if (watched && titleChanged) { try { watched.disconnect(titleChanged); } catch (e) {} }
    watched = global.display.focus_window;
    titleChanged = watched ? watched.connect('notify::title', focus) : 0;
    focus();
  };
  // The text is read asynchronously, from the owner: an answer that comes
  // after a later owner's (one from a program that was quitting) is stale.
  let asked = 0;
  const clipboard = () => {
    const ask = ++asked;
    St.Clipboard.get_default().get_text(St.ClipboardType.CLIPBOARD, (c, text) => {
      if (ask === asked) put('clipboard', {text: text, at: GLib.get_monotonic_time()});
    });
  };
  global.display.connect('notify::focus-window', follow);
  global.display.get_selection().connect('owner-changed', (selection, type) => {
    if (type === Meta.SelectionType.SELECTION_CLIPBOARD) clipboard();
  });
  follow();
  clipboard();
  return true;
})()
""" % {"runtime": RUNTIME}


class Gnome(Desktop):
    """GNOME Shell on Wayland, mutter's native backend on the seat logind
    gives its login session, XWayland started as an X client comes."""

    name = "gnome"
    units = ["cardbox-gnome"]

    def __init__(self, results, screen, autostart=None):
        super().__init__(results, screen, autostart)
        self.clipboard_seen = None
        log = start_user_unit("cardbox-gnome", ["gnome-shell", "--wayland", "--display-server", "--unsafe-mode"],
                              results, {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                                        "XDG_SESSION_DESKTOP": "gnome",
                                        "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/bus" % RUNTIME},
                              tty="/dev/tty1")
        self.log = log
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME"})
        wait_for("GNOME Shell answering on the session bus", lambda: self.eval("1", check=False) == 1, 120, log)
        display = wait_for("mutter's Wayland socket", lambda: one(RUNTIME + "/wayland-[0-9]"), 30, log)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(display)
        x_socket = wait_for("mutter's X11 socket", lambda: one("/tmp/.X11-unix/X[0-9]*"), 30, log)
        self.env["DISPLAY"] = ":" + x_socket.rsplit("X", 1)[1]
        authority = one(RUNTIME + "/.mutter-Xwaylandauth.*")
        if authority:
            self.env["XAUTHORITY"] = authority
        # Each window that opens or closes is animated, frame by frame, which
        # an emulated guest draws in software: the shell draws none, as
        # under its own setting to reduce motion.
        self.run(["gsettings", "set", "org.gnome.desktop.interface", "enable-animations", "false"])
        # The shell opens its overview as it starts; a person leaves it
        # before starting a program.
        wait_for("GNOME Shell done starting up", lambda: self.eval("!Main.layoutManager._startingUp", check=False), 60,
                 log)
        self.eval("Main.overview.hide(); true")
        wait_for("the overview closed", lambda: self.eval("!Main.overview.visible && !Main.overview.animationInProgress",
                                                          check=False), 30, log)
        self.eval(GNOME_WATCH)
        self.stop_key_repeat()
        self.start_autostart_entries()

    def stop_key_repeat(self):
        self.run(["gsettings", "set", "org.gnome.desktop.peripherals.keyboard", "repeat", "false"])

    @staticmethod
    def watched(name):
        """What the shell last wrote of Name (focus, clipboard)."""
        try:
            with open("%s/cardbox-%s.json" % (RUNTIME, name)) as source:
                return json.load(source)
        except (OSError, ValueError):
            return None

    def eval(self, code, check=True):
        """What the shell makes of Code, which gives JSON."""
        result = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.gnome.Shell",
                           "/org/gnome/Shell", "org.gnome.Shell.Eval", "string:" + code], check=False, timeout=20)
        if result.returncode != 0:
            if check:
                raise Failure("GNOME Shell did not answer Eval: %s; see %s" % (result.stderr.strip(), self.log))
            return None
        # The reply, (bs), comes as two lines: "   boolean true" and the
        # JSON (which has no line break of its own).
        lines = result.stdout.split("\n")
        ok = lines[0].split()[-1:] == ["true"]
        value = lines[1].strip() if len(lines) > 1 else ""
        if ok:
            return json.loads(value) if value else None
        if check:
            raise Failure("GNOME Shell could not evaluate %s: %s" % (code.strip()[:60], value))
        return None

    def facts(self):
        return {"gnome-shell": self.run(["gnome-shell", "--version"]).stdout.strip()}

    def windows(self):
        return self.eval(GNOME_WINDOWS) or []

    def active_window(self, focus=True):
        return self.watched("focus")

    def clipboard(self):
        # St's clipboard is mutter's own selection, the one both Wayland and
        # X clients' copies go to.
        seen = self.watched("clipboard")
        return seen.get("text") if seen else None

    def clipboard_elsewhere(self):
        # Where the copy of an X client went, when mutter's selection did
        # not follow it: XWayland's own clipboard, as an X client pastes it.
        if not os.path.exists("/tmp/.X11-unix/X" + self.env["DISPLAY"].lstrip(":")):
            return ""
        text = self.run(["xclip", "-o", "-selection", "clipboard"], check=False, timeout=10)
        targets = self.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], check=False, timeout=10)
        return "; XWayland's clipboard holds %r (targets %s)" % (
            text.stdout if text.returncode == 0 else None, " ".join(targets.stdout.split()) or targets.stderr.strip())

    def set_clipboard(self, text):
        self.eval("imports.gi.St.Clipboard.get_default().set_text(imports.gi.St.ClipboardType.CLIPBOARD, %s); true"
                  % json.dumps(text))
        try:
            wait_for("the shell holding the clipboard", lambda: self.clipboard() == text, 20)
        except Failure as error:
            raise Failure("%s (the shell's watch last read %r)" % (error, self.watched("clipboard"))) from None

    def set_layout(self, name):
        self.run(["gsettings", "set", "org.gnome.desktop.input-sources", "sources", "[('xkb', '%s')]" % name])
        wait_for("mutter's keymap %s" % name,
                 lambda: self.eval("global.backend.get_keymap_layouts ? global.backend.get_keymap_layouts() : true",
                                   check=False) in (True, name), 10)

    def screenshot(self, path):
        # GNOME Shell 50 answers that it wrote the picture, and leaves the
        # file empty: the rig then takes the screen from QEMU.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell.Screenshot",
                  "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot.Screenshot", "boolean:false",
                  "boolean:false", "string:" + path], check=False)

# KWin runs scripts it is given over D-Bus, and prints what they print to
# its own log: the watcher prints each window that takes the focus, and a
# one-off script what windows there are. What a window is, in the words
# the other desktops use (KWin 6 names a window what KWin 5 named a
# client):
KWIN_DESCRIBE = """
const describe = w => {
  const r = w.frameGeometry, parent = w.transientFor;
  return {title: w.caption, outer: [r.x, r.y, r.width, r.height],
          type: w.dialog ? (w.modal ? 'modal_dialog' : 'dialog') : (w.normalWindow ? 'normal' : 'other'),
          transient_for: parent ? parent.caption : null, resizable: w.resizeable, can_maximize: w.maximizable,
          can_minimize: w.minimizable, focused: w.active, pid: w.pid, app_id: String(w.resourceClass)};
};
const put = (kind, value) => print('cardbox-' + kind + ' ' + JSON.stringify(value));
const activeWindow = () => workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
const allWindows = () => workspace.windowList ? workspace.windowList() : workspace.clientList();
"""

KWIN_WATCH = KWIN_DESCRIBE + """
let watched = null;
const focus = () => {
  const w = activeWindow();
  put('focus', w ? Object.assign(describe(w), {at: Date.now()}) : null);
};
const follow = () => {
  if (watched) { try { watched.captionChanged.disconnect(focus); } catch (e) {} }
  watched = activeWindow();
  if (watched) watched.captionChanged.connect(focus);
  focus();
};
(workspace.windowActivated || workspace.clientActivated).connect(follow);
follow();
"""

KWIN_WINDOWS = KWIN_DESCRIBE + """
put('windows-%(token)s', allWindows().filter(w => w.normalWindow || w.dialog).map(describe));
"""

KWIN_SHELL = KWIN_DESCRIBE + """
put('shell-%(token)s', allWindows().filter(w => w.desktopWindow || w.dock).map(w => w.caption));
"""


class Kwin(WaylandClipboard, Desktop):
    """KWin on Wayland on the guest's display device, with its software
    renderer (QPainter) and XWayland, in a login session of the user at the
    desk, with Plasma's shell unless told to go without it."""

    name = "kde"
    units = ["cardbox-kwin"]
    SHELL_UNIT = "plasma-plasmashell.service"
    # Klipper 5.27 now and then put the entry before back over a mark, even
    # with "prevent empty clipboard" off (see configure): a mark that does
    # not hold is offered again.
    MARK_OFFERS = 3
    MARK_SECONDS = 4

    def __init__(self, results, screen, autostart=None, shell=True):
        super().__init__(results, screen, autostart)
        self.shell = shell
        self.lines = {}  # the last line the scripts printed of each kind
        self.lock = threading.Condition()
        self.configure()
        self.log = start_user_unit(
            "cardbox-kwin", ["kwin_wayland", "--drm", "--xwayland", "--no-lockscreen", "--no-global-shortcuts"],
            results, {"KWIN_COMPOSE": "Q", "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
                      "KDE_FULL_SESSION": "true", "QT_LOGGING_RULES": "kwin_scripting.debug=true;js.debug=true"},
            tty="/dev/tty1")
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true"})
        display = wait_for("KWin's Wayland socket", lambda: one(RUNTIME + "/wayland-[0-9]"), 120, self.log)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(display)
        wait_for("KWin answering on the session bus", lambda: self.scripting("isScriptLoaded", "string:none",
                                                                             check=False) is not None, 60, self.log)
        x_socket = wait_for("KWin's X11 socket", lambda: one("/tmp/.X11-unix/X[0-9]*"), 60, self.log)
        self.env["DISPLAY"] = ":" + x_socket.rsplit("X", 1)[1]
        authority = self.x_authority()
        if authority:
            self.env["XAUTHORITY"] = authority
        threading.Thread(target=self.follow_log, daemon=True).start()
        self.run_script("cardbox-watch", KWIN_WATCH)
        wait_for("KWin's script following the focus", lambda: "focus" in self.lines, 30, self.log)
        if self.shell:
            self.start_shell()
        self.start_autostart_entries()

    def start_shell(self):
        """Plasma's shell as Plasma's session starts it, by its user unit,
        in the environment the session gave the user's manager; its Qt
        Quick scenes drawn in software, as KWin draws."""
        drop_in = os.path.join(HOME, ".config/systemd/user", self.SHELL_UNIT + ".d")
        os.makedirs(drop_in, exist_ok=True)
        with open(os.path.join(drop_in, "software.conf"), "w") as out:
            out.write("[Service]\nEnvironment=QT_QUICK_BACKEND=software\n")
        started = self.start_session_unit(self.SHELL_UNIT, check=False, timeout=90)
        if started.returncode != 0:
            raise Failure("Plasma's shell did not start (%s); its output is in the guest's journal"
                          % started.stderr.strip())
        wait_for("Plasma's shell showing its desktop and its panel",
                 lambda: len(self.listed("cardbox-shell", KWIN_SHELL, "shell")) >= 2, 60, self.log, step=0.5)

    @staticmethod
    def x_authority():
        """The authority file KWin started XWayland with, if any."""
        for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
            try:
                with open(cmdline, "rb") as source:
                    argv = source.read().split(b"\0")
            except OSError:
                continue
            if argv and os.path.basename(argv[0]) == b"Xwayland" and b"-auth" in argv[:-1]:
                return argv[argv.index(b"-auth") + 1].decode()
        return None

    def configure(self):
        """KDE's settings as a person's would be, in the files KDE's own
        settings write: no key repeat (see stop_key_repeat), the US layout,
        Klipper's keeping of the clipboard."""
        config = os.path.join(HOME, ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "kcminputrc"), "w") as out:
            out.write("[Keyboard]\nKeyRepeat=nothing\n")
        # Klipper, the shell's clipboard manager, put the entry before back
        # over a mark wl-copy offered (its "prevent empty clipboard", on by
        # default; off, the mark held). It restores a clipboard whose owner
        # left, and the programs stay while what they copied is read.
        with open(os.path.join(config, "klipperrc"), "w") as out:
            out.write("[General]\nPreventEmptyClipboard=false\n")
        self.write_layout("us")
        subprocess.run(["chown", "-R", USER + ":" + USER, config], check=True)

    @staticmethod
    def write_layout(name):
        path = os.path.join(HOME, ".config", "kxkbrc")
        with open(path, "w") as out:
            out.write("[Layout]\nLayoutList=%s\nUse=true\nResetOldOptions=true\n" % name)
        os.chown(path, UID, GID)

    def follow_log(self):
        """Keeps the last line of each kind the scripts printed."""
        with open(self.log, "rb") as source:
            pending = b""
            while True:
                chunk = source.read(65536)
                if not chunk:
                    time.sleep(0.005)
                    continue
                pending += chunk
                *whole, pending = pending.split(b"\n")
                for line in whole:
                    self.take(line.decode("utf-8", "replace"))

    def take(self, line):
        start = line.find("cardbox-")
        if start < 0:
            return
        kind, _, value = line[start + len("cardbox-"):].partition(" ")
        try:
            value = json.loads(value)
        except ValueError:
            return
        # The script's clock is the real time's; the rig's, the guest's
        # monotonic one.
        if kind == "focus" and value and value.get("at"):
            value["at"] = value["at"] / 1000.0 - (time.time() - time.monotonic())
        with self.lock:
            self.lines[kind] = value
            self.lock.notify_all()

    def scripting(self, method, *arguments, check=True):
        result = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin", "/Scripting",
                           "org.kde.kwin.Scripting." + method] + list(arguments), check=False, timeout=20)
        if result.returncode != 0:
            if check:
                raise Failure("KWin's scripting did not answer %s: %s; see %s" % (method, result.stderr.strip(),
                                                                                   self.log))
            return None
        return result.stdout.strip()

    def run_script(self, name, code):
        path = os.path.join(RUNTIME, name + ".js")
        with open(path, "w") as out:
            out.write(code)
        os.chown(path, UID, GID)
        self.scripting("unloadScript", "string:" + name)
        self.scripting("loadScript", "string:" + path, "string:" + name)
        self.scripting("start")

    def stop(self):
        if self.shell:
            self.run(["systemctl", "--user", "stop", self.SHELL_UNIT], check=False)
        super().stop()

    def stop_key_repeat(self):
        pass  # kcminputrc says so before KWin starts, for each keyboard it adds

    def facts(self):
        facts = {"kwin": self.run(["kwin_wayland", "--version"]).stdout.strip()}
        if self.shell:
            facts["plasmashell"] = self.run(["plasmashell", "--version"], check=False).stdout.strip()
        return facts

    def active_window(self, focus=True):
        with self.lock:
            focused = self.lines.get("focus")
        return dict(focused) if focused else None

    def listed(self, name, script, kind):
        """What a one-off script Name puts as Kind."""
        token = "%d" % (time.monotonic() * 1000)
        kind += "-" + token
        self.run_script(name, script % {"token": token})
        with self.lock:
            if not self.lock.wait_for(lambda: kind in self.lines, 20):
                raise Failure("KWin's script %s answered nothing within 20 s; see %s" % (name, self.log))
            return self.lines.pop(kind)

    def windows(self):
        windows = self.listed("cardbox-windows", KWIN_WINDOWS, "windows")
        x11 = self.x11_titles()
        for window in windows:
            window["client"] = "x11" if window.get("title") in x11 else "wayland"
        return windows

    def x11_titles(self):
        """The titles of the windows KWin manages through XWayland, as X
        clients see them."""
        listed = self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False, timeout=10).stdout
        titles = set()
        for window in re.findall(r"0x[0-9a-f]+", listed.partition("#")[2]):
            name = self.run(["xprop", "-id", window, "_NET_WM_NAME"], check=False, timeout=10).stdout
            titles.update(re.findall(r'= "(.*)"$', name.strip()))
        return titles

    # As KDE's keyboard settings set a layout: kxkbrc written through
    # KConfig, which announces the change (ConfigChanged on /kxkbrc), and
    # the signal on which KWin reads the file again; KWin 6.7 follows the
    # first, 5.27 and 6.3 the second. KWin 5.27 answers for its layouts
    # only where there are several; it has the one read within a moment,
    # and a card typed for another layout than it has tells.
    def set_layout(self, name):
        self.write_layout(name)
        self.run(["gdbus", "emit", "--session", "--object-path", "/kxkbrc", "--signal",
                  "org.kde.kconfig.notify.ConfigChanged", "{'Layout': [b'LayoutList']}"])
        self.run(["dbus-send", "--session", "--type=signal", "/Layouts", "org.kde.keyboard.reloadConfig"])
        sent = time.monotonic()
        while True:
            listed = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Layouts",
                               "org.kde.KeyboardLayouts.getLayoutsList"], check=False, timeout=10)
            if listed.returncode == 0 and "\"%s\"" % name in listed.stdout:
                return
            waited = time.monotonic() - sent
            if listed.returncode != 0 and waited > 1:
                return
            if waited > 10:
                raise Failure("KWin's layouts are still %s, not %s, 10 s after the signal" %
                              (" ".join(listed.stdout.split()[-8:]), name))
            time.sleep(0.1)

    def screenshot(self, path):
        pass  # KWin gives its screenshots to the programs it trusts alone: the rig takes QEMU's


def start(name, results, screen, autostart=None, shell=True):
    """Starts the desktop Name on a screen of Screen (width, height): the
    size QEMU's display device was given, which Xorg's dummy screen and
    sway's output take too; with Autostart, the program the desktop starts
    with its session; KDE without Plasma's shell where Shell is false."""
    kinds = {"x11": X11, "sway": Sway, "gnome": Gnome, "kde": functools.partial(Kwin, shell=shell)}
    if name not in kinds:
        raise Failure("no desktop '%s'" % name)
    os.makedirs(results, exist_ok=True)
    return kinds[name](results, tuple(screen), autostart)
