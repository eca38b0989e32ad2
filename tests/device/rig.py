"""The device tests' rig, on the host: a QEMU guest whose only keyboard is
a USB one, and that keyboard driven through QMP, one key event at a time
at a reader's pace.

The guest boots the release's own kernel from the guest image that
tests/device/make-image made, onto a copy-on-write overlay of its disk, so
that the image stays as made. A second, read-only disk carries the
programs under test and the agent (tests/device/guest/), a third takes
what the guest kept (its logs, its pictures) as a tar archive at the end.
The agent and the rig speak JSON lines over a virtio serial port: the rig
asks {"id": n, "do": <request>, "args": {...}}, the agent answers
{"id": n, "result": {...}} or {"id": n, "error": {"kind": ..., "message":
...}}, and tells {"event": <kind>, ...} of its own. A request that waits
in the guest gives its wait as args["seconds"]; the rig allows that and a
margin for the road, one timeout a wait. Every line is understood or
ends the run with a failure that names it.

While it waits, the rig reads the guest's console: a boot that says it
cannot go on (a kernel panic, no payload disk, the agent's unit failing)
ends at once, naming what it said and where.

Nothing of the guest outlives the rig: QEMU dies with the rig's process
(PR_SET_PDEATHSIG), also when the rig is killed.
"""

import ctypes
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import facts  # noqa: E402

# CARDBOX_DEVICE_TRACE=1: each request to the agent and how long it took.
TRACE = bool(os.environ.get("CARDBOX_DEVICE_TRACE"))

# The reader's keys by the character a US layout gives them: QEMU's key
# codes, and the codes the Linux kernel reports for them.
QCODES = {str(digit): str(digit) for digit in range(10)}
QCODES.update({letter: letter for letter in "abcdefghijklmnopqrstuvwxyz"})
QCODES.update({"\r": "ret", "\x1b": "esc", "\t": "tab", " ": "spc"})
LINUX_KEYS = {"1": 2, "2": 3, "3": 4, "4": 5, "5": 6, "6": 7, "7": 8, "8": 9, "9": 10, "0": 11, "q": 16, "w": 17,
              "e": 18, "r": 19, "t": 20, "y": 21, "u": 22, "i": 23, "o": 24, "p": 25, "a": 30, "s": 31, "d": 32,
              "f": 33, "g": 34, "h": 35, "j": 36, "k": 37, "l": 38, "z": 44, "x": 45, "c": 46, "v": 47, "b": 48,
              "n": 49, "m": 50, "ret": 28, "esc": 1, "tab": 15, "spc": 57, "shift": 42, "ctrl": 29, "home": 102,
              "end": 107}


class RigError(Exception):
    """Something of the rig's own could not be done: QEMU, the image, the
    guest's desktop. The message names which, and where its log is."""


def die_with_parent():
    # PR_SET_PDEATHSIG: QEMU is killed when the rig's process ends, however.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)


class Qmp:
    """QEMU's machine protocol on a Unix socket."""

    def __init__(self, path, alive, timeout=30):
        self.socket = socket.socket(socket.AF_UNIX)
        connect(self.socket, path, timeout, alive)
        # Lines are cut from what comes by hand, since a file over a socket
        # that times out mid-line loses what it had read of it.
        self.pending = b""
        self.events = []
        self.read()  # the greeting
        self.command("qmp_capabilities")

    def read(self):
        while b"\n" not in self.pending:
            more = self.socket.recv(65536)
            if not more:
                raise RigError("QEMU closed its QMP socket")
            self.pending += more
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.socket.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self.read()
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise RigError("QMP %s: %s" % (name, reply["error"].get("desc")))
            return reply.get("return")

    def wait_event(self, name, timeout):
        deadline = time.monotonic() + timeout
        self.socket.settimeout(0.2)
        try:
            while time.monotonic() < deadline:
                for index, event in enumerate(self.events):
                    if event.get("event") == name:
                        return self.events.pop(index)
                try:
                    self.events.append(self.read())
                except socket.timeout:
                    pass
        finally:
            self.socket.settimeout(None)
        raise RigError("QEMU sent no %s event within %d s" % (name, timeout))


class Keyboard:
    """The guest's USB keyboard, pressed through QMP: every key event (a
    press, a release) Pace seconds after the one before, as a reader
    sends its reports. Sent keeps each event as the guest's kernel should
    report it: [Linux key code, 1 or 0]."""

    def __init__(self, qmp, pace=0.012):
        self.qmp = qmp
        self.pace = pace
        self.last = 0.0
        self.sent = []

    def event(self, qcode, down):
        wait = self.last + self.pace - time.perf_counter()
        if wait > 0:
            time.sleep(wait)
        self.qmp.command("input-send-event",
                         events=[{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])
        self.last = time.perf_counter()
        self.sent.append([LINUX_KEYS[qcode], 1 if down else 0])

    def press(self, qcode, *modifiers):
        for modifier in modifiers:
            self.event(modifier, True)
        self.event(qcode, True)
        self.event(qcode, False)
        for modifier in reversed(modifiers):
            self.event(modifier, False)

    def type(self, text):
        """Types Text as a reader does, on its keys for a US layout: an
        upper-case letter with Shift held in the same report."""
        for character in text:
            key = character.lower() if character.isupper() else character
            if key not in QCODES:
                raise RigError("the reader has no key for %r (in %r); it types %s" %
                               (character, text, "".join(sorted(QCODES)).strip()))
            if character.isupper():
                self.press(QCODES[key], "shift")
            else:
                self.press(QCODES[key])


# What a guest's console says when the boot cannot go on, and what it
# means: the rig stops waiting as soon as one shows.
CONSOLE_FAILURES = [
    (re.compile(r"Kernel panic - not syncing.*"), "the guest's kernel panicked"),
    (re.compile(r"cardbox-guest: the rig gave no payload disk"), "the guest found no payload disk"),
    (re.compile(r"cardbox-guest\.service: (Main process exited, code=.*|Failed with result .*)"),
     "the guest's agent failed"),
    (re.compile(r"Failed to start cardbox-guest\.service.*"), "the guest's agent did not start"),
]


class Console:
    """The guest's console log, read as it grows, for the lines that end a
    boot."""

    def __init__(self, path, shown_as=None):
        self.path = path
        self.shown_as = shown_as or path
        self.offset = 0
        self.pending = b""

    def check(self):
        """Raises RigError for a console line that says the boot cannot go on."""
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                more = log.read()
        except OSError:
            return
        self.offset += len(more)
        self.pending += more
        *complete, self.pending = self.pending.split(b"\n")
        for line in complete:
            text = line.decode("utf-8", "replace").strip()
            for pattern, meaning in CONSOLE_FAILURES:
                found = pattern.search(text)
                if found:
                    raise RigError("%s: its console said \"%s\"; the console is %s" %
                                   (meaning, found.group(0), self.shown_as))


class AgentChannel:
    """The rig's side of the agent's protocol, over a connected socket.
    Alive tells whether the guest still runs; Console, read while waiting,
    ends a wait for a boot that cannot go on."""

    def __init__(self, sock, alive=lambda: True, console=None, where="the guest", margin=30):
        self.sock = sock
        # What the road to the guest and back may add to a wait of the agent's.
        self.margin = margin
        self.alive = alive
        self.console = console
        self.where = where
        self.answers = queue.Queue()
        self.events = queue.Queue()
        self.next_id = 1
        self.abandoned = set()  # requests given up on: their late answers are dropped
        self.late = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                more = self.sock.recv(65536)
            except OSError:
                more = b""
            if not more:
                self.answers.put(None)
                return
            pending += more
            *complete, pending = pending.split(b"\n")
            for line in complete:
                if line.strip():
                    self._take(line)

    def _take(self, line):
        try:
            message = json.loads(line)
        except ValueError:
            message = None
        if isinstance(message, dict) and "event" in message:
            self.events.put(message)
        elif isinstance(message, dict) and isinstance(message.get("id"), int) and \
                ("result" in message or "error" in message):
            self.answers.put(message)
        else:
            self.answers.put(ProtocolError("the agent sent a line the rig cannot read: %r" % line[:300]))

    def _check_guest(self, what):
        if self.console:
            self.console.check()
        if not self.alive():
            raise RigError("the guest ended during %s; %s" % (what, self.where))

    def request(self, action, args=None, seconds=None):
        """Asks the agent, and waits for its answer's result. Seconds is how
        long the agent may wait in the guest (it is given to it); the rig
        allows that and its margin."""
        ident = self.next_id
        self.next_id += 1
        args = dict(args or {})
        if seconds is not None:
            args["seconds"] = seconds
        message = {"id": ident, "do": action, "args": args}
        self.sock.sendall(json.dumps(message, ensure_ascii=True).encode() + b"\n")
        timeout = (seconds or 0) + self.margin
        deadline = time.monotonic() + timeout
        asked = time.monotonic()
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    self.abandoned.add(ident)
                    raise RigError("the guest's agent did not answer '%s' within %d s; %s" %
                                   (action, timeout, self.where))
                try:
                    answer = self.answers.get(timeout=min(left, 0.5))
                except queue.Empty:
                    self._check_guest("'%s'" % action)
                    continue
                if answer is None:
                    self._check_guest("'%s'" % action)
                    raise RigError("the guest's agent went away during '%s'; %s" % (action, self.where))
                if isinstance(answer, ProtocolError):
                    raise answer
                if answer["id"] in self.abandoned:
                    self.abandoned.discard(answer["id"])
                    self.late.append(answer)
                    continue
                if answer["id"] != ident:
                    raise ProtocolError("the agent answered request %s, which was never asked (asking '%s'): %r" %
                                        (answer["id"], action, answer))
                if "error" in answer:
                    error = answer["error"]
                    if not isinstance(error, dict) or "kind" not in error or "message" not in error:
                        raise ProtocolError("the agent's error for '%s' has no kind and message: %r" %
                                            (action, error))
                    raise AgentError(action, error["kind"], error["message"])
                return answer["result"]
        finally:
            if TRACE:
                print("   [%s %.3f s]" % (action, time.monotonic() - asked), flush=True)

    def wait_event(self, kind, timeout, what, **expected):
        """The next event of Kind whose fields are as Expected; the events
        of other kinds stay for their own waits."""
        deadline = time.monotonic() + timeout
        kept = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                try:
                    event = self.events.get(timeout=min(left, 0.5))
                except queue.Empty:
                    self._check_guest(what)
                    continue
                if event.get("event") == kind and all(event.get(k) == v for k, v in expected.items()):
                    return event
                if event.get("event") != kind:
                    kept.append(event)
        finally:
            for event in kept:
                self.events.put(event)
        raise RigError("no %s within %d s; %s" % (what, timeout, self.where))


class Guest:
    """One boot of the guest: its disks, QEMU, the agent."""

    def __init__(self, image, payload, artifacts, name, memory=2560,
                 processors=int(os.environ.get("CARDBOX_DEVICE_PROCESSORS", "2")), kernel_options=""):
        """Payload None boots without the payload disk; Kernel_options are
        added to the kernel's command line (the console check's broken
        boots)."""
        self.image = image
        self.kernel_options = kernel_options
        self.artifacts = artifacts
        self.name = name
        self.work = tempfile.mkdtemp(prefix="device-%s." % name)
        self.console = os.path.join(self.work, "console.log")
        self.qemu = None
        self.booted_at = None
        try:
            self._make_disks(payload)
            self._start_qemu(memory, processors)
        except BaseException:
            self.close()
            raise

    # Disks ---------------------------------------------------------------

    def _make_disks(self, payload):
        for part in ("rootfs.img", "vmlinuz", "initrd.img"):
            if not os.path.exists(os.path.join(self.image, part)):
                raise RigError("the guest image %s has no %s; make it with tests/device/make-image" % (self.image, part))
        self.overlay = os.path.join(self.work, "overlay.qcow2")
        run(["qemu-img", "create", "-q", "-f", "qcow2", "-F", "raw", "-b", os.path.join(self.image, "rootfs.img"),
             self.overlay], "qemu-img could not make the guest's overlay")
        self.payload = None
        if payload:
            self.payload = os.path.join(self.work, "payload.img")
            size = max(64, du_megabytes(payload) * 3 // 2 + 32)
            run(["mke2fs", "-q", "-t", "ext4", "-d", payload, "-E", "root_owner=0:0", "-F", self.payload,
                 "%dM" % size], "mke2fs could not make the payload disk")
        self.results = os.path.join(self.work, "results.img")
        with open(self.results, "wb") as disk:
            disk.truncate(256 << 20)
    # QEMU ----------------------------------------------------------------

    def _start_qemu(self, memory, processors):
        self.accel = choose_accelerator(self.image)
        qmp_path = os.path.join(self.work, "qmp.sock")
        control_path = os.path.join(self.work, "control.sock")
        self.command = [
            "qemu-system-x86_64", "-machine", "pc,i8042=off", "-accel", self.accel, "-smp", str(processors),
            "-m", str(memory), "-nodefaults", "-no-user-config", "-display", "none", "-vga", "none",
            "-nic", "none", "-rtc", "base=utc",
            "-kernel", os.path.join(self.image, "vmlinuz"), "-initrd", os.path.join(self.image, "initrd.img"),
            "-append", ("root=/dev/vda rw console=ttyS0 loglevel=4 systemd.show_status=false "
                        "systemd.log_target=console " + self.kernel_options).strip(),
            "-drive", "file=%s,if=none,id=system,format=qcow2,cache=unsafe,discard=unmap" % self.overlay,
            "-device", "virtio-blk-pci,drive=system",
        ] + ([
            "-drive", "file=%s,if=none,id=payload,format=raw,readonly=on" % self.payload,
            "-device", "virtio-blk-pci,drive=payload,serial=payload",
        ] if self.payload else []) + [
            "-drive", "file=%s,if=none,id=results,format=raw" % self.results,
            "-device", "virtio-blk-pci,drive=results,serial=results",
            "-device", "virtio-gpu-pci,xres=%d,yres=%d" % facts.SCREEN,
            "-device", "qemu-xhci,id=xhci", "-device", "usb-kbd,id=reader,bus=xhci.0",
            "-device", "virtio-serial-pci",
            "-chardev", "socket,id=control,path=%s,server=on,wait=off" % control_path,
            "-device", "virtserialport,chardev=control,name=cardbox.control",
            "-serial", "file:%s" % self.console,
            "-qmp", "unix:%s,server=on,wait=off" % qmp_path,
        ]
        self.qemu_log = os.path.join(self.work, "qemu.log")
        with open(self.qemu_log, "wb") as log:
            self.qemu = subprocess.Popen(self.command, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                         preexec_fn=die_with_parent)
        self.started_at = time.monotonic()
        try:
            alive = lambda: self.qemu.poll() is None  # noqa: E731
            self.qmp = Qmp(qmp_path, alive)
            self.control = socket.socket(socket.AF_UNIX)
            connect(self.control, control_path, 30, alive)
        except (OSError, RigError) as error:
            raise RigError("QEMU did not start (%s): %s; its log is %s" % (error, tail(self.qemu_log), self.qemu_log))
        console = Console(self.console, self.kept_path("console.log"))
        where = "the guest's console is %s" % self.kept_path("console.log")
        self.agent = AgentChannel(self.control, alive, console, where)
        self.keyboard = Keyboard(self.qmp)

    def wait_for_agent(self, timeout):
        event = self.agent.wait_event("agent", timeout, "the guest's agent starting")
        self.booted_at = time.monotonic()
        return event

    def request(self, action, args=None, seconds=None):
        return self.agent.request(action, args, seconds)

    # The keyboard's cable --------------------------------------------------

    def unplug_keyboard(self):
        self.qmp.command("device_del", id="reader")
        self.qmp.wait_event("DEVICE_DELETED", 20)
        self.agent.wait_event("keyboard", 20, "the guest seeing the keyboard go", plugged=False)

    def screenshot(self, name):
        """The desktop's picture of its screen, and, where the desktop draws
        on the guest's display device, QEMU's of it beside."""
        if self.request("screenshot", {"name": name}).get("on_display"):
            self.screendump(name)

    def screendump(self, name):
        """QEMU's own picture of the guest's display, which shows every
        window the desktop draws, kept beside the desktop's as
        <name>.qemu.png."""
        folder = os.path.join(self.work, "screens")
        os.makedirs(folder, exist_ok=True)
        self.qmp.command("screendump", filename=os.path.join(folder, name + ".qemu.png"), format="png")

    def plug_keyboard(self):
        self.qmp.command("device_add", driver="usb-kbd", id="reader", bus="xhci.0")
        self.agent.wait_event("keyboard", 30, "the guest seeing the keyboard come", plugged=True)

    # The end ----------------------------------------------------------------

    def finish(self):
        """Asks the guest to keep what it has on the results disk and to
        power off; unpacks that into the artifacts."""
        try:
            # The guest has flushed the results disk when it answers; its
            # powering off, slow under emulation, is not waited for.
            self.request("finish", seconds=90)
        except (RigError, AgentError) as error:
            print("device tests: the guest kept nothing on its results disk: %s" % error, file=sys.stderr)
        finally:
            self.close()

    def kept_path(self, name):
        return os.path.join(self.artifacts, self.name, name)

    def close(self):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        folder = os.path.join(self.artifacts, self.name)
        os.makedirs(folder, exist_ok=True)
        for name in ("console.log", "qemu.log"):
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                shutil.copy(path, folder)
        results = getattr(self, "results", None)
        if results and os.path.exists(results):
            try:
                with tarfile.open(results) as archive:
                    archive.extractall(os.path.join(folder, "guest"), filter="data") \
                        if hasattr(tarfile, "data_filter") else archive.extractall(os.path.join(folder, "guest"))
            except (tarfile.TarError, OSError) as error:
                print("device tests: the guest's results disk holds no archive (%s): it did not get so far" % error,
                      file=sys.stderr)
        screens = os.path.join(self.work, "screens")
        if os.path.isdir(screens):
            os.makedirs(os.path.join(folder, "guest"), exist_ok=True)
            for name in os.listdir(screens):
                shutil.copy(os.path.join(screens, name), os.path.join(folder, "guest", name))
        shutil.rmtree(self.work, ignore_errors=True)


class AgentError(Exception):
    """The agent could not do what it was asked: Kind says how (failed, a
    wait timed out, no such request, bad arguments, crashed)."""

    def __init__(self, action, kind, message):
        super().__init__("%s: %s (%s)" % (action, message, kind))
        self.action = action
        self.kind = kind
        self.message = message


class ProtocolError(RigError):
    """The agent said something the protocol has no place for."""



def run(argv, what):
    result = subprocess.run(argv, capture_output=True, text=True)
    if result.returncode != 0:
        raise RigError("%s: %s" % (what, (result.stderr or result.stdout).strip()))


def connect(sock, path, timeout, alive):
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock.connect(path)
            return
        except OSError:
            if time.monotonic() > deadline or not alive():
                raise
            time.sleep(0.05)


def du_megabytes(path):
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            total += os.lstat(os.path.join(folder, name)).st_size
    return total >> 20


def tail(path, lines=10):
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return "(no log)"


def choose_accelerator(image):
    """KVM where it runs the guest's kernel, TCG where not. Whether it does
    is learnt once a build tree and kernel (a KVM that boots nothing would
    cost each test its time out), by booting the kernel alone."""
    if os.environ.get("CARDBOX_DEVICE_ACCEL"):
        return os.environ["CARDBOX_DEVICE_ACCEL"]
    tcg = "tcg,thread=multi"
    if not os.access("/dev/kvm", os.R_OK | os.W_OK):
        return tcg
    kernel = os.path.join(image, "vmlinuz")
    with open(kernel, "rb") as source:
        digest = hashlib.sha256(source.read()).hexdigest()[:12]
    cache = os.environ.get("CARDBOX_DEVICE_STATE") or os.path.join(tempfile.gettempdir(), "cardbox-device")
    os.makedirs(cache, exist_ok=True)
    answer = os.path.join(cache, "kvm-%s" % digest)
    lock = open(answer + ".lock", "w")
    import fcntl
    fcntl.flock(lock, fcntl.LOCK_EX)
    if not os.path.exists(answer):
        with open(answer, "w") as out:
            out.write("yes" if kvm_boots(kernel, image) else "no")
    with open(answer) as source:
        return "kvm" if source.read().strip() == "yes" else tcg


def kvm_boots(kernel, image, timeout=15):
    console = tempfile.NamedTemporaryFile(prefix="kvm-probe.", delete=False)
    console.close()
    probe = subprocess.Popen(["qemu-system-x86_64", "-accel", "kvm", "-cpu", "host", "-m", "512", "-nodefaults",
                              "-display", "none", "-no-reboot", "-kernel", kernel,
                              "-initrd", os.path.join(image, "initrd.img"),
                              "-append", "console=ttyS0 panic=-1", "-serial", "file:" + console.name],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    deadline = time.monotonic() + timeout
    booted = False
    while time.monotonic() < deadline and probe.poll() is None:
        with open(console.name, "rb") as log:
            if b"Linux version" in log.read():
                booted = True
                break
        time.sleep(0.2)
    if probe.poll() is None:
        probe.kill()
    probe.wait()
    os.unlink(console.name)
    return booted
