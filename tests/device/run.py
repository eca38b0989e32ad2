#!/usr/bin/env python3
"""The device tests: the programs in a QEMU guest whose only keyboard is a
USB one, every key of every card sent into that keyboard through QMP, in
one desktop of the guest's (a session), each program in turn:

- the keyboard unplugged in the middle of a card and plugged in again:
  what came before stands at the front of the entry;
- Cards cards of every kind (decimal, hexadecimal with Shift, one digit
  repeated, without Enter and a person's Enter after), each message read
  back with Ctrl+C and closed with Enter, both pressed on that keyboard
  after the message has appeared, as a person would;
- a card read while the message before is still open: swallowed, its
  Enter closing the box;
- cards typed with the desktop's layout French, then German;
- in cardbox, the list: one numbered line for each entry, in order.

A card that arrives wrong is put where it went wrong by the guest
kernel's own log of the keyboard: if the kernel got other events than
the rig sent, the emulated road lost them (QEMU, the guest's USB), else
the desktop or the program did.

Usage: run.py --session x11|wine|sway|gnome --image <guest> --build <build>
              [--windows-build <dir>] [--cards N] [--pace S] [--artifacts <dir>]
              [--programs a,b] [--no-layouts] [--summary <file>]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cards as deck_of  # noqa: E402
import rig  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CARDBOX_TITLE = "RFID Keyboard Input Demo1 (www.cardbox.example)"
CARDWATCH_TITLE = "RFID Keyboard Input Demo2 (www.cardbox.example)"
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for the device tests


class Program:
    def __init__(self, name, platform, form, prefix, extra=None):
        self.name = name
        self.platform = platform  # x11, xwayland, wayland, wine, or x11+pinyin
        self.form = form
        self.prefix = prefix
        self.caption = name  # the application's title: the program's file name
        self.has_list = name == "cardbox"
        self.extra = extra or {}

    @property
    def label(self):
        return "%s (%s)" % (self.name + (".exe" if self.platform == "wine" else ""), self.platform)

    def command(self):
        if self.platform == "wine":
            return ["wine", "/payload/windows/%s.exe" % self.name]
        return ["/payload/bin/%s" % self.name]

    def environment(self):
        env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0"}
        if self.platform == "wayland":
            env["QT_QPA_PLATFORM"] = "wayland"
        if self.platform == "wine":
            env.update({"WINEPREFIX": "/home/tester/.wine", "WINEDEBUG": "-all",
                        "WINEDLLOVERRIDES": "mscoree,mshtml="})
        if self.platform == "x11+pinyin":
            env["LC_ALL"] = "zh_CN.GBK"
        return env

    def expected_box(self, entry):
        text = deck_of.box_text(self.caption, self.prefix + entry)
        # Wine's clipboard bridge gives X programs each CR LF as LF.
        return text.replace("\r\n", "\n") if self.platform == "wine" else text


def programs_of(session):
    cardbox = lambda platform: Program("cardbox", platform, CARDBOX_TITLE, "UID: ")  # noqa: E731
    cardwatch = lambda platform: Program("cardwatch", platform, CARDWATCH_TITLE, "Input: ")  # noqa: E731
    return {
        "x11": [cardbox("x11"), cardwatch("x11"), cardbox("x11+pinyin")],
        "wine": [cardbox("wine"), cardwatch("wine")],
        "sway": [cardbox("wayland"), cardwatch("wayland"), cardbox("xwayland")],
        "gnome": [cardbox("xwayland"), cardwatch("xwayland"), cardbox("wayland"), cardwatch("wayland")],
    }[session]


# Under GNOME Shell 48 and 50 a Ctrl+C in the message box of a program on
# XWayland now and then (one in fifty to a hundred) leaves both XWayland's
# clipboard and mutter's as they were, though the card arrived whole (the
# list holds it), which the rig cannot read back: those programs run by
# bench/device_cards.py (--all), the native Wayland ones in the test command.
LEFT_TO_THE_BENCH = {"gnome": ("xwayland",)}


class Tally:
    """What arrived whole, by kind of card, for the summary."""

    def __init__(self):
        self.counts = {}  # what -> [whole, sent]
        self.places = None  # where the box and its form lay
        self.faults = []
        self.box_seconds = []

    def add(self, what, whole):
        entry = self.counts.setdefault(what, [0, 0])
        entry[0] += 1 if whole else 0
        entry[1] += 1

    def whole(self):
        return all(whole == sent for whole, sent in self.counts.values()) and not self.faults

    def line(self):
        parts = ["%s %d/%d" % (what, whole, sent) for what, (whole, sent) in self.counts.items()]
        if self.box_seconds:
            parts.append("a box %.2f-%.2f s after Enter" % (min(self.box_seconds), max(self.box_seconds)))
        return ", ".join(parts)


class ProgramRun:
    """One program, started in the guest's desktop and typed into."""

    def __init__(self, guest, program, options, session):
        self.guest = guest
        self.program = program
        self.options = options
        self.session = session
        self.keyboard = guest.keyboard
        self.tally = Tally()
        self.entries = []  # the entries the boxes showed, in order: the list's lines
        self.sentinel = 0
        self.layout = "us"

    def fail(self, what):
        self.tally.faults.append(what)
        print("  FAULT %s: %s" % (self.program.label, what), flush=True)
        if len(self.tally.faults) >= 5:
            raise rig.RigError("%s: five faults, giving up on it" % self.program.label)

    # Windows --------------------------------------------------------------

    def active(self, title, timeout=30):
        """The window, once it is the active one with the keyboard's focus;
        else the agent's error."""
        try:
            return self.guest.request("wait_active", timeout=timeout + 10, title=title, seconds=timeout)["window"]
        except rig.AgentError as error:
            return error

    # A card ---------------------------------------------------------------

    def arm_clipboard(self):
        self.sentinel += 1
        text = "device-rig-%d" % self.sentinel
        self.guest.request("arm_clipboard", text=text)
        return text

    def enter_card(self, card):
        self.keyboard.type(card.uid)
        if not card.enter:
            time.sleep(0.4)  # the person sees no message, and presses Enter
        self.keyboard.press("ret")

    def check_card(self, card, what=None, layout=None, prefix="", close=True):
        """Types Card (after Prefix, typed already) and checks its message;
        closes it with Enter unless told not to. Returns whether it arrived
        whole."""
        layout = layout or self.layout
        what = what or card.kind
        sentinel = self.arm_clipboard()
        sent_from = len(self.keyboard.sent)
        entry = deck_of.as_typed(prefix + card.uid, layout) + "\r"
        self.enter_card(card)
        entered = time.monotonic()
        box = self.active(self.program.caption)
        if isinstance(box, Exception):
            self.fail("%s: no message (%s)%s" % (card, box.message, self.road(sent_from)))
            self.tally.add(what, False)
            return self.recover()
        self.tally.box_seconds.append(time.monotonic() - entered)
        text = self.copy_box(sentinel)
        whole = text == self.program.expected_box(entry)
        if not whole:
            self.fail("%s: the message holds %r, not %r%s" %
                      (card, text, self.program.expected_box(entry), self.road(sent_from)))
        self.entries.append(message_of(text, self.program) if text is not None else None)
        self.tally.add(what, whole)
        if close:
            self.close_box()
        return whole

    def copy_box(self, sentinel):
        self.keyboard.press("c", "ctrl")
        try:
            return self.guest.request("clipboard", unlike=sentinel, seconds=15, timeout=30)["text"]
        except rig.AgentError as error:
            self.fail("Ctrl+C in the message box copied nothing (%s)" % error.message)
            return None

    def close_box(self):
        self.keyboard.press("ret")
        form = self.active(self.program.form)
        if isinstance(form, Exception):
            raise rig.RigError("%s: the form did not come back after Enter closed its message: %s" %
                               (self.program.label, form.message))

    def recover(self):
        """After a card that showed no message: a person presses Enter
        again; a box that comes is read and closed."""
        self.keyboard.press("ret")
        box = self.active(self.program.caption, timeout=10)
        if not isinstance(box, Exception):
            sentinel = self.arm_clipboard()
            text = self.copy_box(sentinel)
            self.entries.append(message_of(text, self.program) if text is not None else None)
            self.close_box()
        return False

    def road(self, sent_from):
        """Where the card's keys went wrong: what the guest's kernel got of
        the events the rig sent for it."""
        sent = self.keyboard.sent[sent_from:]
        log = self.guest.request("keylog", start=0)["events"]
        got = [[code, value] for _, code, value in log if value != 2]
        repeats = sum(1 for _, _, value in log if value == 2)
        # The kernel got every earlier event, as the cards before were whole.
        if got[sent_from:sent_from + len(sent)] == sent:
            return "; the guest's kernel got every key event as sent, so the desktop or the program lost it" + \
                (" (the kernel repeated keys %d times)" % repeats if repeats else "")
        return "; the guest's kernel got %s of the %d events sent (%s): the emulated road lost them" % \
            (len(got) - sent_from, len(sent), got[sent_from:sent_from + len(sent) + 4])

    # The run ----------------------------------------------------------------

    def start(self):
        command = self.program.command()
        self.guest.request("start", name=self.program.name, command=command, env=self.program.environment(),
                           log=self.program.label.replace(" ", "-").replace("(", "").replace(")", ""))
        form = self.active(self.program.form, timeout=90)
        if isinstance(form, Exception):
            running = self.guest.request("running", name=self.program.name)
            raise rig.RigError("%s: its window did not become active (%s); it is %s" % (
                self.program.label, form.message,
                "running" if running["running"] else "gone, status %s" % running["status"]))
        return form

    def run(self, cards):
        print("== %s: %s" % (self.session, self.program.label), flush=True)
        started = time.monotonic()
        form = self.start()
        if self.program.platform == "x11+pinyin":
            self.check_input_method()
        self.unplug_mid_card()
        swallowed_at = len(cards) // 2
        for index, card in enumerate(cards):
            if index == swallowed_at:
                self.second_card_while_open(card)
            else:
                self.check_card(card)
            if index == 0:
                self.screenshot("form")
        if self.options.layouts and self.program.platform != "x11+pinyin":
            for layout in ("fr", "de"):
                self.check_layout(layout)
        if self.program.has_list:
            self.check_list()
        self.guest.request("stop", name=self.program.name)
        print("   %s: %s [%.0f s]" % (self.program.label, self.tally.line(), time.monotonic() - started), flush=True)
        return form

    def unplug_mid_card(self):
        first, rest = "74100", "00000"
        sentinel = self.arm_clipboard()
        self.keyboard.type(first)
        # Under mutter, lagging under emulation, keys the kernel had 200 ms
        # before their device went now and then never reached the program:
        # the cable comes out once the desktop has had time to read them.
        time.sleep(1.0)
        self.guest.unplug_keyboard()
        self.guest.plug_keyboard()
        self.guest.request("keyboard_ready", timeout=60)
        self.keyboard.type(rest)
        self.keyboard.press("ret")
        box = self.active(self.program.caption)
        if isinstance(box, Exception):
            self.fail("unplugged mid-card: no message (%s)" % box.message)
            self.tally.add("unplugged mid-card", False)
            self.recover()
            return
        text = self.copy_box(sentinel)
        expected = self.program.expected_box(first + rest + "\r")
        if text != expected:
            self.fail("unplugged after %s: the message holds %r, not %r" % (first, text, expected))
        self.entries.append(message_of(text, self.program) if text is not None else None)
        self.tally.add("unplugged mid-card", text == expected)
        self.close_box()

    def second_card_while_open(self, card):
        """Card, and a second card read while its message is still open:
        the second's characters are swallowed, its Enter closes the box,
        and the card after holds nothing of it."""
        whole = self.check_card(card, close=False)
        self.screenshot("box")
        self.box_place()
        self.keyboard.type("5555500000")
        self.keyboard.press("ret")
        form = self.active(self.program.form)
        if isinstance(form, Exception):
            self.fail("a card read while the message was open: the form did not come back (%s)" % form.message)
            self.recover()
        after = self.check_card(deck_of.Card(deck_of.DECIMAL, "2468013579"), what="the card after one swallowed")
        self.tally.add("a card swallowed while a message was open", whole and after and
                       not isinstance(form, Exception))

    def screenshot(self, what):
        """The guest's screen, named by the session, the program and What."""
        label = self.program.label.replace(" ", "-").replace("(", "").replace(")", "")
        self.guest.screenshot("%s-%s-%s" % (self.session, label, what))

    def box_place(self):
        """Where the open box lies, and what the desktop makes of it: a
        dialog of its form, of a fixed size, placed as the desktop places
        dialogs."""
        windows = self.guest.request("windows")["windows"]
        box = next((w for w in windows if w.get("title") == self.program.caption), None)
        form = next((w for w in windows if w.get("title") == self.program.form), None)
        self.tally.places = {"box": box, "form": form}
        if not box or not form:
            self.fail("the desktop shows no box and form: %s" % windows)
            return
        for what, whole in box_rules(self.session, self.program.platform, box, form):
            self.tally.add("box " + what, whole)
            if not whole:
                self.fail("the box is not %s: the box %s, the form %s" % (what, box, form))

    def check_layout(self, layout):
        self.guest.request("layout", name=layout)
        self.layout = layout
        try:
            for card in deck_of.deck(self.options.layout_cards, "layout-" + layout,
                                     (deck_of.DECIMAL, deck_of.HEX, deck_of.REPEATED)):
                self.check_card(card, what="%s layout" % layout)
        finally:
            # The next program is typed for a US layout, even after this one
            # gave up.
            self.guest.request("layout", name="us")
            self.layout = "us"

    def check_input_method(self):
        deadline = time.monotonic() + 15
        while True:
            current = self.guest.request("input_method")["current"]
            if current == "sogoupinyin" or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        if current != "sogoupinyin":
            self.fail("the ID box did not switch fcitx5 to the input method its ImeName names: it is %r" % current)
        self.tally.add("ID box switched to Pinyin by ImeName", current == "sogoupinyin")

    def check_list(self):
        """Tab to the list, select it whole, Ctrl+C: its first line and one
        numbered line for each entry a message showed, in order."""
        self.keyboard.press("tab")
        time.sleep(0.3)
        sentinel = self.arm_clipboard()
        if self.program.platform == "wine":
            # Windows' edit control selects with Ctrl+Home, Ctrl+Shift+End.
            self.keyboard.press("home", "ctrl")
            self.keyboard.press("end", "ctrl", "shift")
        else:
            self.keyboard.press("a", "ctrl")
        self.screenshot("list")
        self.keyboard.press("c", "ctrl")
        try:
            text = self.guest.request("clipboard", unlike=sentinel, seconds=15, timeout=30)["text"]
        except rig.AgentError as error:
            self.fail("Ctrl+C in the list copied nothing (%s)" % error.message)
            self.tally.add("list", False)
            return
        expected = expected_list(self.entries, self.program)
        if text != expected:
            self.fail("the list holds %r, not %r" % (text[:400], expected[:400]))
        self.tally.add("list, %d numbered lines" % len(self.entries), text == expected)
        self.keyboard.press("tab")


SCREEN = (1024, 768)


def centre(outer):
    return outer[0] + outer[2] / 2, outer[1] + outer[3] / 2


def box_rules(session, platform, box, form):
    """What each desktop is to make of the box, as (what, whether it did)."""
    box_x, box_y = centre(box["outer"])
    form_x, _ = centre(form["outer"])
    # Windows centres the box by its own frame, which Wine leaves to the
    # window manager to draw: openbox's is a few pixels less tall.
    slack = 6 if platform == "wine" else 3
    on_screen = abs(box_x - SCREEN[0] / 2) <= slack and abs(box_y - SCREEN[1] / 2) <= slack
    over_form = abs(box_x - form_x) <= 3
    if session in ("x11", "wine"):
        rules = [("centred on the screen", on_screen)]
        if platform != "wine":
            rules.append(("a dialog of its form", box.get("transient_for") == form.get("id")))
        return rules
    if session == "sway":
        return [("floating", bool(box.get("floating"))),
                ("centred across the output", abs(box_x - SCREEN[0] / 2) <= 3)]
    rules = [("a dialog of its form", box.get("transient_for") == form.get("title")),
             ("of a fixed size", box.get("resizable") is False and box.get("can_maximize") is False)]
    # mutter places a window as a dialog where the client can say it is a
    # modal one: X11 clients can, Wayland ones through xdg-dialog (Qt 6.8,
    # mutter 47 and later).
    if platform == "xwayland" or box.get("type") == "modal_dialog":
        rules.append(("centred over its form", over_form))
    return rules


def message_of(text, program):
    """The entry a box's copied text shows."""
    if text is None:
        return None
    end = "\n" if program.platform == "wine" else "\r\n"
    lines = text.split(end)
    message = lines[3] if len(lines) > 3 else ""
    return message[len(program.prefix):] if message.startswith(program.prefix) else message


def expected_list(entries, program):
    """What Ctrl+C copies of the whole list: its first line and a numbered
    line for each entry, each line ending in a line break. On Linux the
    copy shows control characters as their pictures; Wine's edit control
    keeps each entry's own CR before the line break."""
    lines = ["Input List 输入列表"]
    for number, entry in enumerate(entries, 1):
        entry = entry or ""
        lines.append("%d#: %s" % (number, entry if program.platform == "wine" else show_controls(entry)))
    return "".join(line + "\n" for line in lines)


def show_controls(text):
    """The list's copy shows each control character as its picture."""
    return re.sub("[\x00-\x1f]", lambda match: chr(0x2400 + ord(match.group())), text)


def make_payload(options, staging):
    """The second disk: the programs under test and the agent."""
    os.makedirs(os.path.join(staging, "bin"))
    for name, built in (("cardbox", "cardbox/cardbox"), ("cardwatch", "cardwatch/cardwatch"),
                        ("xshot", "tests/e2e/xshot"), ("keylog", "tests/e2e/keylog")):
        path = os.path.join(options.build, built)
        if not os.path.exists(path):
            raise rig.RigError("the build %s has no %s; build it first" % (options.build, built))
        shutil.copy(path, os.path.join(staging, "bin", name))
    if options.windows_build:
        os.makedirs(os.path.join(staging, "windows"))
        for name in ("cardbox", "cardwatch"):
            shutil.copy(os.path.join(options.windows_build, name, name + ".exe"), os.path.join(staging, "windows"))
    shutil.copytree(os.path.join(HERE, "guest"), os.path.join(staging, "guest"),
                    ignore=shutil.ignore_patterns("__pycache__"))


def guest_of_this_release():
    """The folder make-image keeps this machine's release's guest in."""
    with open("/etc/os-release") as source:
        fields = dict(line.rstrip("\n").split("=", 1) for line in source if "=" in line)
    release = fields.get("VERSION_ID", "").strip('"') or "testing"
    return subprocess.run([os.path.join(HERE, "make-image"), "--path", release], capture_output=True, text=True,
                          check=True).stdout.strip()


def ime_name():
    with open(os.path.join(SOURCE, "cardbox", "TestKeyPressed.dfm"), encoding="utf-8") as form:
        match = re.search(r"ImeName = '([^']*)'", form.read())
    return match.group(1) if match else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--session", required=True, choices=["x11", "wine", "sway", "gnome"])
    parser.add_argument("--image", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--windows-build")
    parser.add_argument("--cards", type=int, default=50)
    parser.add_argument("--layout-cards", type=int, default=6)
    parser.add_argument("--pace", type=float, default=0.012)
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "device-artifacts"))
    parser.add_argument("--programs", help="only these programs' labels, comma-separated, e.g. cardbox")
    parser.add_argument("--no-layouts", dest="layouts", action="store_false")
    parser.add_argument("--summary", help="a file the run's figures are written to, as JSON")
    parser.add_argument("--all", action="store_true",
                        help="also the programs the test command leaves to the bench (GNOME Shell's on XWayland)")
    options = parser.parse_args()

    if options.image == "auto":
        options.image = guest_of_this_release()
    reason = why_not_run(options)
    if reason:
        print("device test not run: %s" % reason)
        write_summary(options, {"session": options.session, "skipped": reason})
        return SKIPPED

    staging = tempfile.mkdtemp(prefix="device-payload.")
    started = time.monotonic()
    summary = {"session": options.session, "pace": options.pace, "cards": options.cards, "programs": []}
    guest = None
    status = 0
    try:
        make_payload(options, staging)
        guest = rig.Guest(options.image, staging, options.artifacts, options.session)
        guest.keyboard.pace = options.pace
        agent = guest.wait_for_agent(300)
        desktop = "x11" if options.session == "wine" else options.session
        up = guest.request("desktop", name=desktop, timeout=300)
        summary.update(release=agent.get("release"), accel=guest.accel,
                       boot_seconds=round(time.monotonic() - guest.started_at, 1), facts=up["facts"])
        print("== %s on %s (%s): the desktop was up %.1f s after QEMU started (%s)" % (
            options.session, agent.get("release"), guest.accel, time.monotonic() - guest.started_at,
            ", ".join("%s %s" % item for item in up["facts"].items())), flush=True)
        for program in programs_of(options.session):
            if options.programs and program.name not in options.programs.split(",") and \
                    program.label not in options.programs.split(","):
                continue
            if not options.all and program.platform in LEFT_TO_THE_BENCH.get(options.session, ()):
                summary.setdefault("left_out", []).append(program.label)
                continue
            if program.platform == "x11+pinyin":
                guest.request("start_input_method", ime_name=ime_name(), timeout=60)
            run = ProgramRun(guest, program, options, options.session)
            kinds = (deck_of.DECIMAL,) if program.platform == "x11+pinyin" else deck_of.KINDS
            try:
                run.run(deck_of.deck(options.cards, program.label, kinds))
            except (rig.RigError, rig.AgentError) as error:
                run.tally.faults.append(str(error))
                print("  FAILED %s: %s" % (program.label, error), flush=True)
            summary["programs"].append({"program": program.label, "counts": run.tally.counts,
                                        "places": run.tally.places,
                                        "faults": run.tally.faults,
                                        "box_seconds": [round(s, 3) for s in run.tally.box_seconds]})
            if not run.tally.whole():
                status = 1
    except (rig.RigError, rig.AgentError) as error:
        print("device test %s: %s" % (options.session, error), file=sys.stderr)
        status = 1
    finally:
        if guest:
            summary["kernel"] = kernel_log_against(guest)
            guest.finish()
        shutil.rmtree(staging, ignore_errors=True)
    summary["seconds"] = round(time.monotonic() - started, 1)
    lines = []
    for entry in summary["programs"]:
        whole = sum(w for w, _ in entry["counts"].values())
        sent = sum(s for _, s in entry["counts"].values())
        lines.append("%s %d/%d whole" % (entry["program"], whole, sent))
    print("device %s on %s: %s [%.0f s]; artifacts in %s" % (
        options.session, summary.get("release", "?"), "; ".join(lines) or "nothing ran", summary["seconds"],
        os.path.join(options.artifacts, options.session)))
    write_summary(options, summary)
    return status


def kernel_log_against(guest):
    """Whether the guest's kernel got every key event the rig sent, in
    order: where a card arrived wrong, this tells the emulated road's loss
    (QEMU's queue, the guest's USB) from the desktop's or the program's."""
    try:
        log = guest.request("keylog", start=0, timeout=60)["events"]
    except (rig.RigError, rig.AgentError) as error:
        return {"read": False, "why": str(error)}
    # The kernel's own repeats (value 2) are none of the rig's.
    pressed = [event for event in log if event[2] != 2]
    got = [[code, value] for _, code, value in pressed]
    sent = guest.keyboard.sent
    first_difference = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), None)
    # The spacing the kernel saw within a card (gaps under 100 ms), which
    # the USB keyboard's polling may widen beyond the rig's.
    times = [at for at, _, _ in pressed]
    gaps = sorted(b - a for a, b in zip(times, times[1:]) if b - a < 0.1)
    return {"read": True, "sent": len(sent), "got": len(got), "all": got == sent,
            "first_difference": first_difference, "repeats": len(log) - len(pressed),
            "median_gap_ms": round(gaps[len(gaps) // 2] * 1000, 1) if gaps else None}


def why_not_run(options):
    if not os.path.exists(os.path.join(options.image, "complete")):
        return "there is no guest image %s (scripts/setup test makes it with tests/device/make-image)" % options.image
    if options.session == "wine":
        with open(os.path.join(options.image, "packages")) as source:
            if not any(line.startswith("wine ") for line in source):
                return "the guest's release has no Wine"
        if not options.windows_build or not os.path.exists(os.path.join(options.windows_build, "cardbox",
                                                                         "cardbox.exe")):
            return "there is no Windows build (scripts/build-windows makes it)"
    return None


def write_summary(options, summary):
    if options.summary:
        os.makedirs(os.path.dirname(os.path.abspath(options.summary)), exist_ok=True)
        with open(options.summary, "w") as out:
            json.dump(summary, out, indent=1)


if __name__ == "__main__":
    sys.exit(main())
