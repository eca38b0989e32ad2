"""What each program goes through in the guest, one behaviour a scenario,
each leaving check records (records.py):

- unplugged: the keyboard unplugged in the middle of a card and plugged
  in again: what came before stands at the front of the entry;
- cards: cards of every kind (decimal, hexadecimal with Shift, one digit
  repeated, without Enter and a person's Enter after), each message read
  back with Ctrl+C and closed with Enter, both on that keyboard after the
  message has appeared, as a person would;
- swallowed: a card read while the message before is still open: its
  characters are swallowed, its Enter closes the box;
- focus moments: keys the moment the desktop names a window focused, at
  0, 10, 20 and 40 ms: the next card right after Enter closes a box, and
  Ctrl+C as the box appears;
- layouts: cards typed with the desktop's layout French, then German;
- list: in cardbox, one numbered line for each entry, in order;
- start: the first card after the program starts, 0, 10, 20 and 40 ms
  after its window took the focus;
- session: the program started with the desktop's session, as a person's
  autostart entry starts it: its window takes the focus, and a card typed
  the moment it does comes whole.

A card that arrives wrong is put where it went wrong by the guest
kernel's own log of the keyboard (keylog.py).
"""

import time

import cards as deck_of
import keylog
import records
import rig
from facts import SCREEN, list_heading

# How long after the desktop names a window focused the keys of a focus
# moment begin, in seconds.
FOCUS_DELAYS = (0.0, 0.010, 0.020, 0.040)
# On a road with a known fault, a card's Ctrl+C comes as late after its box
# as a person's would, so that the card is what is counted, not its
# reading, which XWayland's focus gap loses there (the focus moments press
# it at once); and a copy is waited for a shorter while: one that comes
# does within a second.
KNOWN_ROAD_COPY_DELAY = 0.3
KNOWN_ROAD_COPY_SECONDS = 3
SWALLOWED = "5555500000"
# QEMU's USB keyboard holds 16 events until the guest polls it, and drops
# what comes while it is full: a guest that stalls for longer (under the
# host's load, as a desktop and a program start at once) never has them.
# A card whose box holds exactly what the guest's kernel had lost nothing
# after the emulated road, and counts apart.
EMULATED_ROAD = ("QEMU's USB keyboard dropped key events while the guest did not poll it; the box holds every "
                 "key the guest's kernel had")
READER_CHARACTERS = {code: ("\r" if key == "ret" else key) for key, code in rig.LINUX_KEYS.items()
                     if len(key) == 1 or key == "ret"}


class GiveUp(Exception):
    """A program is past going on with: its run ends, the boot goes on."""


class ProgramRun:
    """One program, started in the guest's desktop and typed into."""

    def __init__(self, guest, program, options, session, log):
        self.guest = guest
        self.program = program
        self.options = options
        self.session = session
        self.keyboard = guest.keyboard
        self.log = log  # records.Records of the whole boot
        self.entries = []  # the entries the boxes showed, in order: the list's lines
        self.marks = 0
        self.layout = "us"
        self.places = None
        self.box_seconds = []
        self.autostarted = False  # started by the desktop with its session, not by the rig

    # Records -----------------------------------------------------------------

    def record(self, scenario, kind, name, passed, evidence=""):
        """A check record of this program's; a failure is printed, and on a
        road whose loss is known a card counts apart (the first card after
        a start where only that one is)."""
        known = self.program.platform.known_fault or \
            (self.program.platform.known_at_start if scenario in ("start", "session") else None)
        if kind == records.CARD and known:
            kind = records.KNOWN
            if not passed:
                evidence = "%s; %s" % (evidence, known)
        record = self.log.add(self.program.label, scenario, kind, name, passed, evidence)
        if not passed:
            print("  %s %s, %s: %s" % ("KNOWN" if kind == records.KNOWN else "FAULT", self.program.label,
                                       name, evidence), flush=True)
            if len(self.log.failed(self.program.label)) >= 5:
                raise GiveUp("five faults")
        return record

    # Windows and the clipboard ---------------------------------------------------

    def focused(self, title, seconds=30, step=0.02):
        """The window titled Title once it is the active one with the
        keyboard's focus, and when the desktop named it so; None, and why,
        where it did not become so."""
        try:
            answer = self.guest.request("wait_active", {"title": title, "step": step}, seconds)
            return answer, None
        except rig.AgentError as error:
            return None, error.message

    def mark_clipboard(self, settled=False):
        """Puts a mark of its own on the clipboard; the agent sets it while
        the keys that follow are typed, and before it answers anything
        else, so a Ctrl+C typed after them is what replaces it. Settled: it
        is there when this returns (before a program starts)."""
        self.marks += 1
        mark = "device-rig-%d" % self.marks
        self.guest.request("mark_clipboard", {"text": mark, "settled": settled}, 30 if settled else None)
        return mark

    def copied(self, mark):
        """What the clipboard holds once it holds other than Mark; None, and
        why, where it does not within its time."""
        seconds = KNOWN_ROAD_COPY_SECONDS if self.program.platform.known_fault else 15
        try:
            return self.guest.request("clipboard", {"unlike": mark}, seconds)["text"], None
        except rig.AgentError as error:
            return None, error.message

    def road(self, sent_from):
        """Where the keys sent since Sent_from went wrong, by the kernel."""
        log = self.guest.request("keylog", {"start": 0})["events"]
        return keylog.road(log, self.keyboard.sent, sent_from)

    # A card and its box -----------------------------------------------------------

    def read_box(self, expected, mark, scenario, name, sent_from, moment=None):
        """The box is open: Ctrl+C (at Moment, a focus moment of the box's,
        where given), read the clipboard, compare with Expected and record;
        the entry the box showed goes to the list's expected lines. Returns
        the card's record."""
        if moment:
            moment.wait()
            moment.sent_from = len(self.keyboard.sent)
        elif self.program.platform.known_fault:
            time.sleep(KNOWN_ROAD_COPY_DELAY)
        copy_from = len(self.keyboard.sent)
        self.keyboard.press("c", "ctrl")
        text, why = self.copied(mark)
        self.entries.append(self.program.message_of(text) if text is not None else None)
        whole = text == expected
        evidence = ""
        if text is None:
            evidence = "Ctrl+C in the message box copied nothing (%s)%s" % (why, self.road(copy_from))
        elif not whole:
            evidence = "the message holds %r, not %r%s" % (text, expected, self.road(sent_from))
            if self.kernel_had_only(text, sent_from):
                return self.log.add(self.program.label, scenario, records.KNOWN, name, False,
                                    "%s; %s" % (evidence, EMULATED_ROAD))
        return self.record(scenario, records.CARD, name, whole, evidence)

    def kernel_had_only(self, text, sent_from):
        """Whether the guest's kernel missed some of the card's key events
        and the box holds exactly what the kernel had."""
        log = self.guest.request("keylog", {"start": 0})["events"]
        if keylog.as_sent(log, self.keyboard.sent, sent_from):
            return False
        kept = keylog.typed(log, sent_from, READER_CHARACTERS)
        return kept is not None and text == self.program.expected_box(deck_of.as_typed(kept, self.layout))

    def present(self, card, scenario, name=None, close=True, moment=None, copy_delay=None, mark=None):
        """Types Card and reads its box; closes it with Enter unless told not
        to. With Moment (a focus moment of the window the card goes to), the
        card's first key waits for it, and the clipboard's Mark was put
        there before; with Copy_delay, Ctrl+C comes that long after the box
        was named focused. Returns whether its box is open still (told not
        to close it, where one came)."""
        name = name or card.kind
        mark = mark or self.mark_clipboard()
        sent_from = len(self.keyboard.sent)
        entry = deck_of.as_typed(card.uid, self.layout) + "\r"
        if moment:
            moment.wait()
        self.keyboard.type(card.uid)
        if not card.enter:
            time.sleep(0.4)  # the person sees no message, and presses Enter
        self.keyboard.press("ret")
        entered = time.monotonic()
        box, why = self.focused(self.program.caption, step=0.005 if copy_delay is not None else 0.02)
        if not box:
            record = self.record(scenario, records.CARD, name, False,
                                 "%s: no message (%s)%s" % (card, why, self.road(sent_from)))
            self.give_up_if_gone()
            self.recover(record)
            return False
        self.box_seconds.append(time.monotonic() - entered)
        copy_moment = Moment(box, copy_delay) if copy_delay is not None else None
        record = self.read_box(self.program.expected_box(entry), mark, scenario, name, sent_from, copy_moment)
        if moment or copy_moment:
            self.note_moments(record, moment, sent_from, copy_moment)
        if close:
            self.close_box()
        return not close

    def note_moments(self, record, moment, sent_from, copy_moment):
        """How long after the desktop named the window focused the kernel
        had the first key, added to the card's Record."""
        log = self.guest.request("keylog", {"start": 0})["events"]
        notes = []
        for what, at, first in (("card", moment, sent_from), ("Ctrl+C", copy_moment, copy_moment and
                                                               copy_moment.sent_from)):
            if at and first is not None:
                key_at = keylog.first_key_at(log, first)
                if key_at is not None:
                    notes.append("%s's first key %.1f ms after the focus" % (what, (key_at - at.focused_at) * 1000))
        record.evidence = "; ".join(filter(None, [record.evidence] + notes))

    def give_up_if_gone(self):
        if self.autostarted:
            return  # the desktop's own child: nothing tells its end here
        running = self.guest.request("running", {"name": self.program.name})
        if not running["running"]:
            raise GiveUp("the program ended, status %s (the guest's journal.log tells how)" % running["status"])

    def close_box(self, moment=False):
        """Enter closes the box; the form, once it has the focus back, looked
        for every 5 ms where a focus moment follows, else every 20 ms, so
        that the other scenarios type as they always did."""
        self.keyboard.press("ret")
        form, why = self.focused(self.program.form, step=0.005 if moment else 0.02)
        if not form:
            raise GiveUp("the form did not come back after Enter closed its message: %s" % why)
        return form

    def recover(self, record):
        """After a card that showed no message: a person presses Enter
        again; a box that comes is read and closed. Record, the failure's,
        tells what that Enter brought: whether the card's keys had come
        without their Enter, or not at all."""
        self.keyboard.press("ret")
        box, _ = self.focused(self.program.caption, seconds=10)
        if not box:
            record.evidence += "; Enter again showed no message"
            return
        mark = self.mark_clipboard()
        self.keyboard.press("c", "ctrl")
        text, _ = self.copied(mark)
        entry = self.program.message_of(text) if text is not None else None
        self.entries.append(entry)
        record.evidence += "; Enter again showed a message of %r" % entry
        self.close_box()

    # Starting -------------------------------------------------------------------------

    def start(self):
        """Starts the program; its form once it has the focus, as the
        agent's answer gives it."""
        env = dict(self.program.platform.env, **self.options.program_env)
        self.guest.request("start", {"name": self.program.name, "command": self.program.command(), "env": env,
                                     "log": self.program.file_label})
        form, why = self.focused(self.program.form, seconds=90, step=0.005)
        if not form:
            running = self.guest.request("running", {"name": self.program.name})
            raise GiveUp("its window did not become active (%s); it is %s" % (
                why, "running" if running["running"] else "gone, status %s" % running["status"]))
        return form

    def stop(self):
        self.guest.request("stop", {"name": self.program.name})

    def with_the_session(self):
        """The program the desktop started with its session, as a person's
        autostart entry has it: its window is mapped and takes the focus,
        and a card typed the moment it does comes whole."""
        print("== %s: %s, started with the session" % (self.session, self.program.label), flush=True)
        self.autostarted = True
        started = time.monotonic()
        try:
            form, why = self.focused(self.program.form, seconds=90, step=0.005)
            self.record("session", records.CHECK, "started with the session, its window took the focus",
                        bool(form), "" if form else why)
            if form:
                self.present(deck_of.Card(deck_of.DECIMAL, "9500000000"), "session",
                             "first card, started with the session", moment=Moment(form, 0.0))
        except (GiveUp, rig.RigError, rig.AgentError) as error:
            self.record("session", records.CHECK, "the run went to its end", False, str(error))
        finally:
            self.guest.request("stop_autostarted", {"command": self.program.command()}, 40)
        print("   %s [%.0f s]" % (self.log.line(self.program.label), time.monotonic() - started), flush=True)

    def screenshot(self, what):
        """The guest's screen, named by the session, the program and What:
        the desktop's own picture, and QEMU's where it shows the desktop."""
        self.guest.screenshot("%s-%s-%s" % (self.session, self.program.file_label, what))

    # Scenarios ------------------------------------------------------------------------

    def unplugged(self):
        first, rest = "74100", "00000"
        mark = self.mark_clipboard()
        sent_from = len(self.keyboard.sent)
        self.keyboard.type(first)
        # Under mutter, lagging under emulation, keys the kernel had 200 ms
        # before their device went now and then never reached the program:
        # the cable comes out once the desktop has had time to read them.
        time.sleep(1.0)
        self.guest.unplug_keyboard()
        self.guest.plug_keyboard()
        self.guest.request("keyboard_ready", {}, 60)
        self.keyboard.type(rest)
        self.keyboard.press("ret")
        box, why = self.focused(self.program.caption)
        if not box:
            self.recover(self.record("unplugged", records.CARD, "unplugged mid-card", False, "no message (%s)" % why))
            return
        self.read_box(self.program.expected_box(first + rest + "\r"), mark, "unplugged", "unplugged mid-card",
                      sent_from)
        self.close_box()

    def cards(self):
        deck = deck_of.deck(self.options.cards, self.program.label, self.kinds())
        for index, card in enumerate(deck):
            self.present(card, "cards")
            if index == 0:
                self.screenshot("form")

    def swallowed(self):
        """A card, and a second read while its message is still open: the
        second's characters are swallowed, its Enter closes the box, and
        the card after holds nothing of it."""
        self.present(deck_of.Card(deck_of.DECIMAL, "7531902468"), "swallowed", close=False)
        # A box that has just taken the focus may not have drawn its text
        # yet under emulation: the picture waits a moment for it.
        time.sleep(0.5)
        self.screenshot("box")
        self.box_place()
        self.keyboard.type(SWALLOWED)
        self.keyboard.press("ret")
        form, why = self.focused(self.program.form)
        if not form:
            self.recover(self.record("swallowed", records.CHECK, "the card read while a message was open closed it",
                                     False, "the form did not come back (%s)" % why))
        self.present(deck_of.Card(deck_of.DECIMAL, "2468013579"), "swallowed", "the card after one swallowed")
        if form:
            self.record("swallowed", records.CHECK, "the card read while a message was open closed it", True)

    def focus_moments(self):
        """Keys the moment the desktop names a window focused: a card typed
        Delay after the form took the focus back from a box, and its Ctrl+C
        Delay after its own box took it. Each card's mark goes on the
        clipboard while the box before is still open."""
        mark = self.mark_clipboard()
        form, _ = self.focused(self.program.form, step=0.005)
        for round_ in range(self.options.focus_rounds):
            for delay in FOCUS_DELAYS:
                ms = int(delay * 1000)
                card = deck_of.Card(deck_of.DECIMAL, "%d%03d%06d" % (round_, ms, len(self.entries)))
                box_open = self.present(card, "focus moments", "card and Ctrl+C %d ms after the focus" % ms,
                                        close=False, moment=Moment(form, delay) if form else None,
                                        copy_delay=delay, mark=mark)
                mark = self.mark_clipboard()
                form = self.close_box(moment=True) if box_open else self.focused(self.program.form, step=0.005)[0]

    def start_moments(self):
        """The first card after a start, Delay after the window took the
        focus; each start a new program, with a list of its own."""
        for start in range(self.options.start_moments):
            delay = FOCUS_DELAYS[start % len(FOCUS_DELAYS)]
            self.stop()
            self.entries = []
            mark = self.mark_clipboard(settled=True)
            started = self.start()
            ms = int(delay * 1000)
            self.present(deck_of.Card(deck_of.DECIMAL, "9%03d000000" % ms), "start",
                         "first card %d ms after the window took the focus" % ms, moment=Moment(started, delay),
                         mark=mark)

    def layouts(self):
        for layout in ("fr", "de"):
            try:
                self.guest.request("layout", {"name": layout})
                self.layout = layout
                for card in deck_of.deck(self.options.layout_cards, "layout-" + layout,
                                         (deck_of.DECIMAL, deck_of.HEX, deck_of.REPEATED)):
                    self.present(card, "layouts", "%s layout" % layout)
            finally:
                # The next program is typed for a US layout, even after this
                # one gave up.
                self.guest.request("layout", {"name": "us"})
                self.layout = "us"

    def input_method(self):
        deadline = time.monotonic() + 15
        while True:
            current = self.guest.request("input_method")["current"]
            if current == "sogoupinyin" or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.record("input method", records.CHECK, "the ID box switched to Pinyin by its ImeName",
                    current == "sogoupinyin", "fcitx5's input method is %r" % current)

    def list(self):
        """Tab to the list, select it whole, Ctrl+C: its first line and one
        numbered line for each entry a message showed, in order."""
        self.keyboard.press("tab")
        time.sleep(0.3)
        mark = self.mark_clipboard()
        for keys in self.program.platform.select_all:
            self.keyboard.press(keys[0], *keys[1:])
        self.screenshot("list")
        self.keyboard.press("c", "ctrl")
        text, why = self.copied(mark)
        expected = expected_list(self.entries, self.program.platform.wine)
        evidence = "Ctrl+C in the list copied nothing (%s)" % why if text is None else \
            "the list holds %r, not %r" % (text[:400], expected[:400])
        # Where a known fault left a box's text unread, the list's line for
        # it is not known either.
        unread = None in self.entries and self.program.platform.known_fault
        if unread and text != expected:
            self.log.add(self.program.label, "list", records.KNOWN, "the list, a numbered line for each entry",
                         False, "%s; %s" % (evidence, unread))
        else:
            self.record("list", records.CHECK, "the list, a numbered line for each entry", text == expected,
                        "" if text == expected else evidence)
        self.keyboard.press("tab")

    def box_place(self):
        """Where the open box lies, and what the desktop makes of it."""
        windows = self.guest.request("windows")["windows"]
        box = next((w for w in windows if w.get("title") == self.program.caption), None)
        form = next((w for w in windows if w.get("title") == self.program.form), None)
        self.places = {"box": box, "form": form}
        if not box or not form:
            self.record("box", records.CHECK, "the desktop shows the box and its form", False, repr(windows))
            return
        for what, held in box_rules(self.program.platform, box, form):
            self.record("box", records.CHECK, "the box is " + what, held,
                        "" if held else "the box %s, the form %s" % (box, form))

    # The run --------------------------------------------------------------------

    def kinds(self):
        return (deck_of.DECIMAL,) if self.program.platform.input_method else deck_of.KINDS

    def scenarios(self):
        """The scenarios this program goes through, in order."""
        chosen = [self.unplugged, self.cards, self.swallowed]
        if self.options.focus_rounds:
            chosen.append(self.focus_moments)
        if self.options.layouts and not self.program.platform.input_method:
            chosen.append(self.layouts)
        if self.program.has_list:
            chosen.append(self.list)
        if self.options.start_moments:
            chosen.append(self.start_moments)
        return chosen

    def run(self):
        print("== %s: %s" % (self.session, self.program.label), flush=True)
        started = time.monotonic()
        try:
            self.start()
            # The moment the window takes the focus is the start
            # scenario's; the others begin once it has passed.
            time.sleep(1.0)
            if self.program.platform.input_method:
                self.input_method()
            for scenario in self.scenarios():
                scenario()
            self.stop()
        except (GiveUp, rig.RigError, rig.AgentError) as error:
            known = self.program.platform.known_fault
            self.log.add(self.program.label, "run", records.KNOWN if known else records.CHECK,
                         "the run went to its end", False, "%s%s" % (error, "; " + known if known else ""))
            print("  FAILED %s: %s" % (self.program.label, error), flush=True)
        print("   %s [%.0f s]" % (self.log.line(self.program.label), time.monotonic() - started), flush=True)


class Moment:
    """Delay seconds after the desktop named a window focused, as the
    agent's answer (wait_active) gives it: the guest's time of the focus
    and of the answer, on its monotonic clock."""

    def __init__(self, answer, delay):
        self.focused_at = answer["focused_at"]
        self.answered_at = answer.get("answered_at", self.focused_at)
        self.delay = delay
        self.sent_from = None

    def wait(self):
        """Sleeps out what of Delay the answer's way here has not taken."""
        left = self.delay - (self.answered_at - self.focused_at)
        if left > 0:
            time.sleep(left)


def box_rules(platform, box, form):
    """What each desktop is to make of the box, as (what, whether it did)."""
    box_x, box_y = centre(box["outer"])
    form_x, _ = centre(form["outer"])
    # Windows centres the box by its own frame, which Wine leaves to the
    # window manager to draw: openbox's is a few pixels less tall.
    slack = 6 if platform.wine else 3
    on_screen = abs(box_x - SCREEN[0] / 2) <= slack and abs(box_y - SCREEN[1] / 2) <= slack
    over_form = abs(box_x - form_x) <= 3
    if platform.box in ("openbox", "openbox-wine"):
        rules = [("centred on the screen", on_screen)]
        if not platform.wine:
            rules.append(("a dialog of its form", box.get("transient_for") == form.get("id")))
        return rules
    if platform.box == "sway":
        return [("floating", bool(box.get("floating"))),
                ("centred across the output", abs(box_x - SCREEN[0] / 2) <= 3)]
    rules = [("a dialog of its form", box.get("transient_for") == form.get("title")),
             ("of a fixed size", box.get("resizable") is False and box.get("can_maximize") is False)]
    if platform.client:
        rules.append(("an %s client's window" % ("X11" if platform.client == "x11" else "Wayland"),
                      box.get("client") == platform.client))
    if platform.box == "kwin":
        # KWin keeps the place an X11 client gives its box, and puts a
        # Wayland client's dialog over its parent.
        if box.get("client") == "x11":
            rules.append(("centred on the screen", on_screen))
        else:
            rules.append(("centred over its form", over_form))
    # mutter places a window as a dialog where the client can say it is a
    # modal one: X11 clients can, Wayland ones through xdg-dialog (Qt 6.8,
    # mutter 47 and later).
    elif box.get("client") == "x11" or box.get("type") == "modal_dialog":
        rules.append(("centred over its form", over_form))
    # The box asks for a close button alone; mutter keeps to what an X11
    # client's hints allow. KWin and openbox give any window they frame a
    # minimise button, and a Wayland client has no hint for it.
    if platform.box == "mutter" and box.get("client") == "x11":
        rules.append(("framed with a close button alone",
                      box.get("can_minimize") is False and box.get("can_maximize") is False))
    return rules


def centre(outer):
    return outer[0] + outer[2] / 2, outer[1] + outer[3] / 2


def expected_list(entries, wine):
    """What Ctrl+C copies of the whole list: its first line and a numbered
    line for each entry, each line ending in a line break. On Linux the
    copy shows control characters as their pictures; Wine's edit control
    keeps each entry's own CR before the line break."""
    lines = [list_heading()]
    for number, entry in enumerate(entries, 1):
        entry = entry or ""
        lines.append("%d#: %s" % (number, entry if wine else show_controls(entry)))
    return "".join(line + "\n" for line in lines)


def show_controls(text):
    """The list's copy shows each control character as its picture."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else c for c in text)
