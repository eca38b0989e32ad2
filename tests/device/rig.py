"""The device tests' rig, on the host: a QEMU guest whose only keyboard is
a USB one, and that keyboard driven through QMP, one key event at a time
at a reader's pace.

The guest boots the release's own kernel from the guest image that
tests/device/make-image made, onto a copy-on-write overlay of its disk, so
that the image stays as made. A second, read-only disk carries the
programs under test and the agent (tests/device/guest/), a third takes
what the guest kept (its logs, its pictures) as a tar archive at the end.
The agent and the rig speak JSON lines over a virtio serial port.

Nothing of the guest outlives the rig: QEMU dies with the rig's process
(PR_SET_PDEATHSIG), also when the rig is killed.
"""

import ctypes
import hashlib
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import tarfile
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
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
            if character.isupper():
                self.press(QCODES[character.lower()], "shift")
            else:
                self.press(QCODES[character])


class Guest:
    """One boot of the guest: its disks, QEMU, the agent."""

    def __init__(self, image, payload, artifacts, name, memory=2560,
                 processors=int(os.environ.get("CARDBOX_DEVICE_PROCESSORS", "2"))):
        self.image = image
        self.artifacts = artifacts
        self.name = name
        self.work = tempfile.mkdtemp(prefix="device-%s." % name)
        self.console = os.path.join(self.work, "console.log")
        self.qemu = None
        self.answers = queue.Queue()
        self.events = queue.Queue()
        self.next_id = 1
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
        self.payload = os.path.join(self.work, "payload.img")
        size = max(64, du_megabytes(payload) * 3 // 2 + 32)
        run(["mke2fs", "-q", "-t", "ext4", "-d", payload, "-E", "root_owner=0:0", "-F", self.payload, "%dM" % size],
            "mke2fs could not make the payload disk")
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
            "-append", "root=/dev/vda rw console=ttyS0 loglevel=4 systemd.show_status=false "
                       "systemd.log_target=console",
            "-drive", "file=%s,if=none,id=system,format=qcow2,cache=unsafe,discard=unmap" % self.overlay,
            "-device", "virtio-blk-pci,drive=system",
            "-drive", "file=%s,if=none,id=payload,format=raw,readonly=on" % self.payload,
            "-device", "virtio-blk-pci,drive=payload,serial=payload",
            "-drive", "file=%s,if=none,id=results,format=raw" % self.results,
            "-device", "virtio-blk-pci,drive=results,serial=results",
            "-device", "virtio-gpu-pci,xres=1024,yres=768",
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
        threading.Thread(target=self._read_control, daemon=True).start()
        self.keyboard = Keyboard(self.qmp)

    def _read_control(self):
        reader = self.control.makefile("rb")
        for line in reader:
            try:
                message = json.loads(line)
            except ValueError:
                continue
            (self.events if "event" in message else self.answers).put(message)
        self.answers.put(None)

    def wait_for_agent(self, timeout):
        event = self.wait_event("agent", timeout, "the guest's agent to start")
        self.booted_at = time.monotonic()
        return event

    def wait_event(self, kind, timeout, what, **expected):
        """The next event of Kind whose fields are as Expected."""
        deadline = time.monotonic() + timeout
        kept = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0 or self.qemu.poll() is not None:
                    break
                try:
                    event = self.events.get(timeout=min(left, 0.5))
                except queue.Empty:
                    continue
                if event.get("event") == kind and all(event.get(k) == v for k, v in expected.items()):
                    return event
                if event.get("event") != kind:
                    kept.append(event)
        finally:
            for event in kept:
                self.events.put(event)
        state = "QEMU ended with status %s" % self.qemu.returncode if self.qemu.poll() is not None else \
            "QEMU runs"
        raise RigError("no %s within %d s (%s); the guest's console is %s:\n%s" %
                       (what, timeout, state, self.kept_path("console.log"), tail(self.console, 25)))

    def request(self, action, timeout=120, **arguments):
        """Asks the agent, and waits for its answer."""
        asked = time.monotonic()
        try:
            return self._request(action, timeout, **arguments)
        finally:
            if TRACE:
                print("   [%s %.3f s]" % (action, time.monotonic() - asked), flush=True)

    def _request(self, action, timeout, **arguments):
        ident = self.next_id
        self.next_id += 1
        message = dict(arguments, id=ident, do=action)
        self.control.sendall(json.dumps(message, ensure_ascii=True).encode() + b"\n")
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            try:
                answer = self.answers.get(timeout=max(0.05, min(left, 1)))
            except queue.Empty:
                if left <= 0 or self.qemu.poll() is not None:
                    raise RigError("the guest's agent did not answer '%s' within %d s; its console is %s:\n%s" %
                                   (action, timeout, self.kept_path("console.log"), tail(self.console, 25)))
                continue
            if answer is None:
                raise RigError("the guest's agent went away during '%s'; its console is %s:\n%s" %
                               (action, self.kept_path("console.log"), tail(self.console, 25)))
            if answer.get("id") != ident:
                continue
            if "error" in answer:
                raise AgentError(action, answer["error"])
            return answer

    # The keyboard's cable --------------------------------------------------

    def unplug_keyboard(self):
        self.qmp.command("device_del", id="reader")
        self.qmp.wait_event("DEVICE_DELETED", 20)
        self.wait_event("keyboard", 20, "the guest seeing the keyboard go", plugged=False)

    def screenshot(self, name):
        """The desktop's picture of its screen; where it gives none, QEMU's
        of the guest's display, kept beside the desktop's."""
        if self.request("screenshot", name=name).get("bytes"):
            return
        folder = os.path.join(self.work, "screens")
        os.makedirs(folder, exist_ok=True)
        self.qmp.command("screendump", filename=os.path.join(folder, name + ".png"), format="png")

    def plug_keyboard(self):
        self.qmp.command("device_add", driver="usb-kbd", id="reader", bus="xhci.0")
        self.wait_event("keyboard", 30, "the guest seeing the keyboard come", plugged=True)

    # The end ----------------------------------------------------------------

    def finish(self):
        """Asks the guest to keep what it has on the results disk and to
        power off; unpacks that into the artifacts."""
        try:
            # The guest has flushed the results disk when it answers; its
            # powering off, slow under emulation, is not waited for.
            self.request("finish", timeout=120)
        except (RigError, AgentError):
            pass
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
            except (tarfile.TarError, OSError):
                pass  # the guest wrote nothing there: it did not get so far
        screens = os.path.join(self.work, "screens")
        if os.path.isdir(screens):
            os.makedirs(os.path.join(folder, "guest"), exist_ok=True)
            for name in os.listdir(screens):
                shutil.copy(os.path.join(screens, name), os.path.join(folder, "guest", name))
        shutil.rmtree(self.work, ignore_errors=True)


class AgentError(Exception):
    def __init__(self, action, message):
        super().__init__("%s: %s" % (action, message))
        self.action = action
        self.message = message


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
