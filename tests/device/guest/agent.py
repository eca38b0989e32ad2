#!/usr/bin/env python3
"""The device tests' agent, inside the guest.

It starts the desktop the rig asks for (Xorg with openbox, sway, GNOME
Shell), starts the programs under test in it as the user at the desk, and
tells the rig what the desktop shows: which window is active, the
clipboard, where windows lie, pictures of them. It never sends a key:
every key comes from the guest's USB keyboard, which the rig drives
through QEMU. Beside the desktop it keeps the kernel's own log of that
keyboard (its evdev events), so that a card that arrived wrong can be put
where it went wrong.

It speaks JSON, one object a line, over the virtio serial port
cardbox.control: the rig sends {"id": n, "do": <request>, "args": {...}},
the agent answers {"id": n, "result": {...}} or {"id": n, "error":
{"kind": <how>, "message": <what went wrong>}}, and sends {"event": ...}
of its own (its start, a keyboard plugged in or out). A request that
waits is given its bound as args["seconds"].
"""

import fcntl
import glob
import inspect
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktops  # noqa: E402

CONTROL = "/dev/virtio-ports/cardbox.control"
RESULTS = "/run/cardbox/results"
PAYLOAD = "/payload"
KEYBOARD = "/dev/input/by-id/*QEMU_USB_Keyboard*event-kbd"


class Channel:
    """The serial port to the rig: requests in, answers and events out."""

    def __init__(self, path):
        fd = os.open(path, os.O_RDWR)
        self.reader = os.fdopen(fd, "rb", buffering=0)
        self.writer = os.fdopen(os.dup(fd), "wb", buffering=0)
        self.lock = threading.Lock()

    def send(self, message):
        line = memoryview((json.dumps(message, ensure_ascii=True) + "\n").encode())
        with self.lock:
            # The port takes a long line in parts.
            while line:
                line = line[self.writer.write(line):]

    def requests(self):
        pending = b""
        while True:
            chunk = self.reader.read(4096)
            if not chunk:
                time.sleep(0.05)
                continue
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not line.strip():
                    continue
                try:
                    request = json.loads(line)
                except ValueError:
                    request = None
                if not isinstance(request, dict) or not isinstance(request.get("args", {}), dict):
                    self.send({"id": 0, "error": {"kind": "bad request",
                                                  "message": "the agent cannot read %r" % line[:200]}})
                    continue
                yield request


class KeyLog:
    """The kernel's own events of the USB keyboard, as evtest shows them,
    kept across its being unplugged and plugged in again."""

    EVENT = struct.Struct("llHHi")
    EV_KEY = 1
    # EVIOCSCLOCKID: the device's events stamped by CLOCK_MONOTONIC, the
    # clock of the agent's and the desktops' own times.
    SET_CLOCK = 0x400445A0
    MONOTONIC = 1

    def __init__(self, channel):
        self.channel = channel
        self.events = []  # [seconds, code, value]
        self.plugged = False
        self.device = None
        self.lock = threading.Lock()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            paths = glob.glob(KEYBOARD)
            if not paths:
                time.sleep(0.05)
                continue
            try:
                with open(paths[0], "rb", buffering=0) as device:
                    fcntl.ioctl(device, self.SET_CLOCK, struct.pack("i", self.MONOTONIC))
                    self.device = os.path.realpath(paths[0])
                    self.plug(True)
                    while True:
                        data = device.read(self.EVENT.size * 64)
                        for offset in range(0, len(data) - self.EVENT.size + 1, self.EVENT.size):
                            sec, usec, kind, code, value = self.EVENT.unpack_from(data, offset)
                            if kind == self.EV_KEY:
                                with self.lock:
                                    self.events.append([sec + usec / 1e6, code, value])
            except OSError:
                self.plug(False)
                time.sleep(0.05)

    def plug(self, plugged):
        if plugged != self.plugged:
            self.plugged = plugged
            self.channel.send({"event": "keyboard", "plugged": plugged})

    def since(self, start):
        with self.lock:
            return len(self.events), self.events[start:]


class Agent:
    def __init__(self, channel):
        self.channel = channel
        self.keylog = KeyLog(channel)
        self.desktop = None
        self.programs = {}  # name -> Popen
        self.arming = None

    # Requests ------------------------------------------------------------

    def do_desktop(self, name, screen, seconds=300, autostart=None, shell=True):
        """Starts the desktop Name; with Autostart ({"name", "command",
        "env"}), the program it starts with its session, as a person's
        autostart entry has it started; KDE without Plasma's shell where
        Shell is false."""
        # Each of the desktop's own waits is bounded well within Seconds.
        started = time.monotonic()
        self.desktop = desktops.start(name, RESULTS, screen, autostart, shell)
        return {"seconds": round(time.monotonic() - started, 2), "facts": self.desktop.facts()}

    def do_stop_autostarted(self, command, seconds=30):
        """Ends the program the desktop started, Command its command line."""
        pattern = "^" + re.escape(" ".join(command))
        subprocess.run(["pkill", "-TERM", "-f", pattern], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while subprocess.run(["pgrep", "-f", pattern], stdout=subprocess.DEVNULL).returncode == 0:
            if time.monotonic() > deadline:
                subprocess.run(["pkill", "-KILL", "-f", pattern], stdout=subprocess.DEVNULL)
                raise Timeout("the program the desktop started was still running 20 s after SIGTERM")
            time.sleep(0.1)
        return {}

    def do_start(self, name, command, env=None, log=None):
        """Starts a program as the user at the desk, in the desktop."""
        self.stop(name)
        environment = dict(self.desktop.environment())
        environment.update(env or {})
        path = os.path.join(RESULTS, (log or name) + ".log")
        with open(path, "ab") as output:
            self.programs[name] = desktops.spawn(command, environment, stdout=output, stderr=subprocess.STDOUT,
                                                 stdin=subprocess.DEVNULL)
        return {"pid": self.programs[name].pid}

    def do_running(self, name):
        program = self.programs.get(name)
        return {"running": bool(program and program.poll() is None),
                "status": None if not program else program.poll()}

    def do_stop(self, name):
        return {"status": self.stop(name)}

    def stop(self, name):
        program = self.programs.pop(name, None)
        if not program:
            return None
        if program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        return program.returncode

    def do_wait_active(self, title, seconds=20, step=0.02):
        """Waits until the active window, with the keyboard's focus, is
        titled Title, looking every Step seconds; answers with what the
        desktop knows of it and when, on the guest's monotonic clock, the
        desktop named it focused (or the agent first saw it so)."""
        deadline = time.monotonic() + seconds
        last = None
        while True:
            window = self.desktop.active_window()
            seen = time.monotonic()
            if window and window.get("title") == title and window.get("keyboard_focus", True):
                return {"window": window, "focused_at": window.pop("at", None) or seen, "answered_at": time.monotonic()}
            last = window
            if seen > deadline:
                raise Timeout("the active window is %s, not '%s'" % (describe(last), title))
            time.sleep(step)

    def do_windows(self):
        return {"windows": self.desktop.windows()}

    def do_mark_clipboard(self, text, settled=False, seconds=None):
        """Puts Text on the clipboard, in the background while the rig types
        a card: the next request, whichever it is, waits until it is there,
        so that the Ctrl+C the rig sends after that request comes later."""
        if self.desktop.instant_clipboard or settled:
            self.desktop.set_clipboard(text)
        else:
            self.arming = Arming(self.desktop, text)
        return {}

    def settle_clipboard(self):
        arming, self.arming = self.arming, None
        if arming:
            arming.join()
            if arming.error:
                raise Failure("the clipboard could not be set: %s" % arming.error)

    def do_clipboard(self, unlike, seconds=10):
        """Waits until the clipboard holds something other than Unlike.
        Nothing the rig copies is empty, so an empty read is waited past:
        under KWin 6.7 wl-paste once read nothing where a box's copy was
        due."""
        deadline = time.monotonic() + seconds
        while True:
            text = self.desktop.clipboard()
            if text and text != unlike:
                return {"text": text}
            if time.monotonic() > deadline:
                raise Timeout("the clipboard still holds %r%s" % (text, self.desktop.clipboard_elsewhere()))
            time.sleep(0.03)

    def do_layout(self, name):
        self.desktop.set_layout(name)
        return {}

    def do_screenshot(self, name):
        path = os.path.join(RESULTS, name + ".png")
        self.desktop.screenshot(path)
        return {"path": path, "bytes": os.path.getsize(path) if os.path.exists(path) else 0,
                "on_display": self.desktop.on_display}

    def do_keyboard_ready(self, seconds=30):
        """Waits until the desktop has opened the keyboard plugged in last:
        a process of the desktop's, not the agent, holds its event device."""
        deadline = time.monotonic() + seconds
        while True:
            device = self.keylog.device
            if device and desktops.opened_by_another(device, os.getpid()):
                time.sleep(0.3)  # its keymap is set as it is added
                self.desktop.stop_key_repeat()
                return {"device": device}
            if time.monotonic() > deadline:
                raise Timeout("the desktop did not open the keyboard %s within %d s" % (device, seconds))
            time.sleep(0.05)

    def do_keylog(self, start=0):
        count, events = self.keylog.since(start)
        return {"count": count, "events": events, "plugged": self.keylog.plugged}

    def do_input_method(self):
        return {"current": self.desktop.input_method()}

    def do_start_input_method(self, ime_name, seconds=60):
        self.desktop.start_input_method(ime_name)
        return {}

    def do_shell(self, command, seconds=30):
        """A command of the rig's, for what no request covers, as the
        user at the desk in the desktop's environment."""
        desktop = self.desktop or desktops.Desktop(RESULTS)
        result = desktop.run(["sh", "-c", command], timeout=seconds, check=False)
        return {"status": result.returncode, "output": result.stdout}

    def do_finish(self, seconds=90):
        """Ends the programs and the desktop, writes what the guest kept
        onto the results disk as a tar archive, and powers off."""
        for name in list(self.programs):
            self.stop(name)
        if self.desktop:
            self.desktop.stop()
        subprocess.run(["journalctl", "-b", "--no-pager", "-o", "short-monotonic"],
                       stdout=open(os.path.join(RESULTS, "journal.log"), "wb"), stderr=subprocess.DEVNULL)
        with open(os.path.join(RESULTS, "keylog.json"), "w") as out:
            json.dump(self.keylog.since(0)[1], out)
        subprocess.run(["tar", "-cf", "/dev/disk/by-id/virtio-results", "-C", RESULTS, "."], check=True)
        os.sync()
        return {}

    # The loop --------------------------------------------------------------

    def serve(self):
        self.channel.send({"event": "agent", "uptime": uptime(), "release": release()})
        for request in self.channel.requests():
            self.answer(request)
            if request.get("do") == "finish":
                subprocess.run(["systemctl", "poweroff"])
                return

    def answer(self, request):
        ident = request.get("id")
        action = request.get("do", "")
        handler = getattr(self, "do_" + str(action), None)
        try:
            if not handler:
                raise Refused("no such request", "the agent has no request '%s'" % action)
            try:
                inspect.signature(handler).bind(**request.get("args", {}))
            except TypeError as error:
                raise Refused("bad arguments", "'%s' %s" % (action, error))
            # A mark set in the background is there before anything
            # else is answered: the rig's next key comes after it.
            self.settle_clipboard()
            answer = {"result": handler(**request.get("args", {}))}
        except Refused as refused:
            answer = {"error": {"kind": refused.kind, "message": refused.message}}
        except Timeout as timeout:
            answer = {"error": {"kind": "timed out", "message": str(timeout)}}
        except Failure as failure:
            answer = {"error": {"kind": "failed", "message": str(failure)}}
        except Exception as error:  # the rig must hear of every failure
            answer = {"error": {"kind": "crashed", "message": "%s: %s" % (type(error).__name__, error)}}
        answer["id"] = ident
        self.channel.send(answer)


class Failure(Exception):
    """The desktop did not do what was asked."""


class Timeout(Failure):
    """A wait ran out."""


class Refused(Exception):
    """The request itself is wrong: Kind says how."""

    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


class Arming(threading.Thread):
    def __init__(self, desktop, text):
        super().__init__(daemon=True)
        self.desktop = desktop
        self.text = text
        self.error = None
        self.start()

    def run(self):
        try:
            self.desktop.set_clipboard(self.text)
        except Exception as error:  # told by settle_clipboard
            self.error = error


desktops.Failure = Failure


def describe(window):
    if not window:
        return "none"
    return "'%s' (%s)" % (window.get("title"), ", ".join("%s %s" % item for item in sorted(window.items())
                                                        if item[0] != "title"))


def uptime():
    with open("/proc/uptime") as source:
        return float(source.read().split()[0])


def release():
    with open("/etc/os-release") as source:
        for line in source:
            if line.startswith("PRETTY_NAME="):
                return line.split("=", 1)[1].strip().strip('"')
    return "unknown"


def main():
    os.makedirs(RESULTS, exist_ok=True)
    # The desktop's programs, run as the user at the desk, leave their
    # pictures and logs there too.
    os.chmod(RESULTS, 0o1777)
    shutil.copy("/proc/cmdline", os.path.join(RESULTS, "cmdline"))
    Agent(Channel(CONTROL)).serve()


if __name__ == "__main__":
    main()
