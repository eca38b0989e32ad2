"""The device tests' host side, in seconds and without a guest: the cards
as a desktop's layout makes them, the box's text and the list expected,
the records' totals, the kernel log set against what was sent, the
console lines that end a boot, and the rig's protocol against a fake
agent on a socket pair, its malformed and late answers included.

Run: python3 -m unittest discover -s tests/device -p 'test_*.py'
"""

import argparse
import json
import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cards  # noqa: E402
import facts  # noqa: E402
import keylog  # noqa: E402
import platforms  # noqa: E402
import records  # noqa: E402
import rig  # noqa: E402
import run  # noqa: E402
import scenarios  # noqa: E402


class Cards(unittest.TestCase):
    def test_layouts_turn_a_readers_keys_into_their_characters(self):
        for text, layout, typed in [("7410000000", "fr", "è'&ààààààà"), ("04A1B2C3D4", "fr", "à'Q&BéC\"D'"),
                                    ("04A1B2C3D4", "de", "04A1B2C3D4"), ("741", "us", "741")]:
            with self.subTest(layout=layout, text=text):
                self.assertEqual(cards.as_typed(text, layout), typed)
        with self.assertRaises(ValueError):
            cards.as_typed("1", "it")

    def test_a_deck_is_the_same_for_a_seed_and_holds_the_kinds_asked_for(self):
        deck = cards.deck(20, "seed")
        self.assertEqual([c.uid for c in deck], [c.uid for c in cards.deck(20, "seed")])
        self.assertEqual(sorted({c.kind for c in deck}), sorted(cards.KINDS))
        self.assertEqual({c.kind for c in cards.deck(10, "seed", (cards.DECIMAL,))}, {cards.DECIMAL})
        hexadecimal = [c.uid for c in deck if c.kind == cards.HEX]
        self.assertTrue(all(len(uid) == 8 and set(uid) <= set("0123456789ABCDEF") for uid in hexadecimal))

    def test_the_reader_refuses_a_character_it_has_no_key_for(self):
        keyboard = rig.Keyboard(FakeQmp(), pace=0)
        keyboard.type("aB1\r")
        self.assertEqual(keyboard.sent[:2], [[30, 1], [30, 0]])
        self.assertEqual(keyboard.sent[2:6], [[42, 1], [48, 1], [48, 0], [42, 0]])  # Shift held for B
        with self.assertRaisesRegex(rig.RigError, "no key for 'é'"):
            keyboard.type("é")


class FakeQmp:
    def command(self, name, **arguments):
        return {}


class BoxAndList(unittest.TestCase):
    def test_the_box_copies_its_texts_between_rules(self):
        # Wine's clipboard bridge gives X programs each CR LF as LF.
        for name, platform, entry, label, end in [
                ("cardbox", platforms.X11, "741\r", "cardbox (x11)", "\r\n"),
                ("cardwatch", platforms.WINE_X11, "42\r", "cardwatch.exe (wine)", "\n")]:
            with self.subTest(label=label):
                program = platforms.Program(name, platform)
                text = program.expected_box(entry)
                prefix = "UID: " if name == "cardbox" else "Input: "
                self.assertEqual(text.split(end), ["-" * 27, name, "-" * 27, prefix + entry, "-" * 27, "OK   ",
                                                   "-" * 27, ""])
                self.assertEqual(program.message_of(text), entry)
                self.assertEqual(program.label, label)

    def test_programs_are_chosen_by_name_or_label(self):
        pinyin = platforms.Program("cardbox", platforms.SWAY_NATIVE_PINYIN)
        self.assertEqual(pinyin.label, "cardbox (forced wayland+pinyin)")
        for wanted, chosen in [("cardbox", True), ("cardwatch", False), ("cardbox (forced wayland+pinyin)", True),
                               ("cardwatch (xwayland),cardbox (forced wayland+pinyin)", True), (None, True)]:
            with self.subTest(wanted=wanted):
                self.assertEqual(run.chosen(pinyin, argparse.Namespace(programs=wanted)), chosen)

    def test_gnomes_road_follows_the_guests_qt(self):
        with tempfile.TemporaryDirectory() as image:
            with open(os.path.join(image, "packages"), "w") as out:
                out.write("libqt6core6 6.4.2+dfsg-10\nlibqt6gui6 6.4.2+dfsg-10\n")
            self.assertEqual(platforms.qt_of(image), (6, 4))
        old = [p.label for p in platforms.programs_of("gnome", (6, 4))]
        new = [p.label for p in platforms.programs_of("gnome", (6, 11))]
        self.assertEqual(old[0], "cardbox (xwayland)")
        self.assertEqual(new[0], "cardbox (wayland)")
        self.assertEqual(platforms.qt_of("/nonexistent"), (0, 0))

    def test_the_session_starts_each_program_on_the_road_a_person_gets(self):
        for session, qt, release, label in [
                ("x11", (6, 4), "12", "cardwatch (x11)"),
                ("x11", (6, 8), "13", "cardbox (x11)"),
                ("sway", (6, 4), "12", "cardbox (xwayland)"),
                ("gnome", (6, 4), "12", "cardwatch (xwayland)"),
                ("gnome", (6, 8), "13", "cardbox (wayland)"),
                ("kde", (6, 11), "testing", "cardbox (wayland)"),
                ("wine", (6, 8), "13", None)]:
            with self.subTest(session=session, release=release):
                program = platforms.started_with_the_session(session, qt, release)
                self.assertEqual(program.label if program else None, label)
        self.assertEqual(run.release_of("Debian GNU/Linux 13 (trixie)"), "13")
        self.assertEqual(run.release_of("Debian GNU/Linux forky/sid"), "testing")

    def test_the_captions_come_from_the_form_descriptions(self):
        self.assertTrue(facts.form_caption("cardbox").startswith("RFID Keyboard Input Demo1 "))
        self.assertTrue(facts.form_caption("cardwatch").startswith("RFID Keyboard Input Demo2 "))
        self.assertNotEqual(facts.ime_name(), "")

    def test_the_list_numbers_each_entry_and_shows_its_controls(self):
        listed = scenarios.expected_list(["741\r", None, "\x1b9\r"], wine=False)
        self.assertEqual(listed.split("\n"), [facts.list_heading(), "1#: 741\u240d", "2#: ", "3#: \u241b9\u240d", ""])
        self.assertEqual(scenarios.expected_list(["7\r"], wine=True).split("\n")[1], "1#: 7\r")

    def test_the_box_is_held_to_its_desktops_rules(self):
        width, height = facts.SCREEN
        form = {"id": 5, "title": "form", "outer": [100, 100, 600, 400]}
        box = {"transient_for": 5, "outer": [width // 2 - 96, height // 2 - 39, 192, 78]}
        self.assertEqual(scenarios.box_rules(platforms.X11, box, form),
                         [("centred on the screen", True), ("a dialog of its form", True)])
        box["outer"][0] += 10
        self.assertEqual(scenarios.box_rules(platforms.X11, box, form)[0], ("centred on the screen", False))


class Tally(unittest.TestCase):
    def make(self):
        log = records.Records()
        log.add("cardbox (x11)", "cards", records.CARD, "decimal", True)
        log.add("cardbox (x11)", "cards", records.CARD, "hex", False, "the message holds ...")
        log.add("cardbox (x11)", "list", records.CHECK, "the list", True)
        log.add("cardbox (forced xwayland)", "cards", records.KNOWN, "decimal", False, "known upstream")
        return log

    def test_totals_are_counted_by_kind_not_by_words(self):
        log = self.make()
        self.assertEqual(log.totals("cardbox (x11)", records.CARD), (1, 2))
        self.assertEqual(log.totals("cardbox (x11)", records.CHECK), (1, 1))
        reworded = self.make()
        reworded.all[2].name = "every entry, numbered, in the list"
        self.assertEqual(reworded.totals("cardbox (x11)", records.CARD), log.totals("cardbox (x11)", records.CARD))

    def test_a_known_fault_is_counted_apart_and_fails_nothing(self):
        log = self.make()
        self.assertEqual([r.name for r in log.failed()], ["hex"])
        self.assertIn("known: decimal 0/1", log.line("cardbox (forced xwayland)"))
        log.all.pop(1)
        self.assertTrue(log.passed())

    def test_records_read_back_as_written(self):
        log = self.make()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "x11.records.jsonl")
            log.write(path)
            again = records.Records.read(path)
            with open(path, "a") as out:
                out.write('{"program": "cardbox"}\n')
            with self.assertRaisesRegex(ValueError, "lacks"):
                records.Records.read(path)
        self.assertEqual([r.as_dict() for r in again.all], [r.as_dict() for r in log.all])
        self.assertEqual(again.line("cardbox (x11)"), log.line("cardbox (x11)"))
        with self.assertRaises(ValueError):
            records.Record("p", "s", "cards", "n", True)


class KernelLog(unittest.TestCase):
    SENT = [[2, 1], [2, 0], [28, 1], [28, 0]]

    def test_every_event_as_sent_puts_the_loss_after_the_kernel(self):
        log = [[0.0, 2, 1], [0.01, 2, 2], [0.012, 2, 0], [0.024, 28, 1], [0.036, 28, 0]]
        self.assertIn("the desktop or the program lost it (the kernel repeated keys 1 times)",
                      keylog.road(log, self.SENT, 0))
        self.assertEqual(keylog.compare(log, self.SENT)["all"], True)
        self.assertEqual(keylog.compare(log, self.SENT)["median_gap_ms"], 12.0)

    def test_a_lost_event_puts_the_loss_on_the_emulated_road(self):
        log = [[0.0, 2, 1], [0.012, 2, 0], [0.036, 28, 0]]
        self.assertIn("the emulated road lost them", keylog.road(log, self.SENT, 0))
        compared = keylog.compare(log, self.SENT)
        self.assertEqual((compared["all"], compared["first_difference"]), (False, 2))
        self.assertEqual(keylog.compare(log[:2], self.SENT[:3])["first_difference"], 2)

    def test_what_the_kernel_had_is_read_as_a_reader_typed_it(self):
        # A press and its release of the card's 0 never reached the kernel;
        # Shift held makes a capital; a card without its Enter typed nothing.
        log = [[0.0, 10, 1], [0.1, 10, 0], [0.2, 42, 1], [0.3, 30, 1], [0.4, 30, 0], [0.5, 42, 0],
               [0.6, 28, 1], [0.7, 28, 0], [0.8, 29, 1], [0.9, 46, 1]]
        characters = scenarios.READER_CHARACTERS
        self.assertEqual(keylog.typed(log, 0, characters), "9A\r")
        self.assertEqual(keylog.typed(log, 2, characters), "A\r")
        self.assertIsNone(keylog.typed(log[:6], 0, characters))

    def test_the_first_key_of_a_card_is_found_past_the_repeats(self):
        log = [[1.0, 2, 1], [1.5, 2, 2], [2.0, 2, 0], [3.0, 28, 1]]
        self.assertEqual(keylog.first_key_at(log, 2), 3.0)
        self.assertIsNone(keylog.first_key_at(log, 9))


class Console(unittest.TestCase):
    def test_a_boot_that_cannot_go_on_is_named(self):
        for line, meaning in [("[    2.1] Kernel panic - not syncing: VFS: Unable to mount root fs", "panicked"),
                              ("cardbox-guest: the rig gave no payload disk", "no payload disk"),
                              ("cardbox-guest.service: Main process exited, code=exited, status=1/FAILURE",
                               "agent failed")]:
            with self.subTest(meaning=meaning), tempfile.NamedTemporaryFile("w", delete=False) as log:
                log.write("[    0.0] Linux version 6.1\n")
                log.flush()
                console = rig.Console(log.name)
                console.check()
                log.write(line + "\n")
                log.flush()
                with self.assertRaisesRegex(rig.RigError, meaning):
                    console.check()
            os.unlink(log.name)

    def test_an_unfinished_line_waits_for_its_end(self):
        with tempfile.NamedTemporaryFile("w", delete=False) as log:
            console = rig.Console(log.name)
            log.write("Kernel pan")
            log.flush()
            console.check()
            log.write("ic - not syncing: x\n")
            log.flush()
            with self.assertRaises(rig.RigError):
                console.check()
        os.unlink(log.name)


class FakeAgent:
    """The agent's end of a socket pair: answers as a script says."""

    def __init__(self, sock):
        self.sock = sock
        self.reader = sock.makefile("rb")
        self.asked = []

    def close(self):
        self.reader.close()

    def next_request(self):
        request = json.loads(self.reader.readline())
        self.asked.append(request)
        return request

    def say(self, line):
        self.sock.sendall((line if isinstance(line, str) else json.dumps(line)).encode() + b"\n")


class Protocol(unittest.TestCase):
    def setUp(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        self.addCleanup(theirs.close)
        self.alive = True
        self.console = tempfile.NamedTemporaryFile("w", delete=False)
        self.addCleanup(os.unlink, self.console.name)
        self.channel = rig.AgentChannel(ours, lambda: self.alive, rig.Console(self.console.name), "its console",
                                        margin=0.5)
        self.agent = FakeAgent(theirs)
        self.addCleanup(self.agent.close)
        self.addCleanup(self.console.close)

    def answering(self, script):
        """Runs Script(agent) beside the request under test."""
        thread = threading.Thread(target=script, args=(self.agent,), daemon=True)
        thread.start()
        return thread

    def test_arguments_are_nested_and_a_wait_carries_one_timeout(self):
        self.answering(lambda a: a.say({"id": a.next_request()["id"], "result": {"window": "w"}}))
        self.assertEqual(self.channel.request("wait_active", {"title": "t"}, 0.2), {"window": "w"})
        self.assertEqual(self.agent.asked[0], {"id": 1, "do": "wait_active", "args": {"title": "t", "seconds": 0.2}})

    def test_an_error_keeps_its_kind(self):
        self.answering(lambda a: a.say({"id": a.next_request()["id"],
                                        "error": {"kind": "timed out", "message": "no box"}}))
        with self.assertRaises(rig.AgentError) as raised:
            self.channel.request("wait_active", {}, 0.1)
        self.assertEqual((raised.exception.kind, raised.exception.message), ("timed out", "no box"))

    def test_a_malformed_line_is_a_failure_that_names_it(self):
        for line in ["{not json", '["a list"]', '{"id": 1}', '{"id": "1", "result": {}}']:
            with self.subTest(line=line):
                self.setUp()
                self.answering(lambda a, line=line: (a.next_request(), a.say(line)))
                with self.assertRaises(rig.ProtocolError) as raised:
                    self.channel.request("windows")
                self.assertIn(line[:8], str(raised.exception))

    def test_an_error_without_its_kind_is_a_protocol_failure(self):
        self.answering(lambda a: a.say({"id": a.next_request()["id"], "error": "it failed"}))
        with self.assertRaisesRegex(rig.ProtocolError, "no kind"):
            self.channel.request("windows")

    def test_a_late_answer_is_not_taken_for_the_next_one(self):
        def script(agent):
            first = agent.next_request()
            second = agent.next_request()  # asked after the first gave up
            agent.say({"id": first["id"], "result": {"text": "late"}})
            agent.say({"id": second["id"], "result": {"text": "its own"}})

        self.answering(script)
        with self.assertRaisesRegex(rig.RigError, "did not answer 'clipboard'"):
            self.channel.request("clipboard")
        self.assertEqual(self.channel.request("clipboard"), {"text": "its own"})
        self.assertEqual(self.channel.late, [{"id": 1, "result": {"text": "late"}}])

    def test_an_answer_to_nothing_asked_is_a_protocol_failure(self):
        self.answering(lambda a: (a.next_request(), a.say({"id": 41, "result": {}})))
        with self.assertRaisesRegex(rig.ProtocolError, "never asked"):
            self.channel.request("windows")

    def test_an_agent_that_goes_away_ends_the_wait(self):
        self.answering(lambda a: (a.next_request(), a.sock.shutdown(socket.SHUT_WR)))
        with self.assertRaisesRegex(rig.RigError, "went away"):
            self.channel.request("windows", {}, 5)

    def test_a_panicking_guest_ends_a_wait_at_once(self):
        def panic(agent):
            agent.next_request()
            self.console.write("Kernel panic - not syncing: Attempted to kill init!\n")
            self.console.flush()

        self.answering(panic)
        started = time.monotonic()
        with self.assertRaisesRegex(rig.RigError, "panicked.*Attempted to kill init"):
            self.channel.request("desktop", {}, 60)
        self.assertLess(time.monotonic() - started, 5)

    def test_events_wait_for_their_own_kind(self):
        self.agent.say({"event": "keyboard", "plugged": False})
        self.agent.say({"event": "agent", "release": "Debian"})
        self.assertEqual(self.channel.wait_event("agent", 2, "the agent")["release"], "Debian")
        self.assertFalse(self.channel.wait_event("keyboard", 2, "the keyboard", plugged=False)["plugged"])
        with self.assertRaisesRegex(rig.RigError, "no the keyboard coming within"):
            self.channel.wait_event("keyboard", 0.2, "the keyboard coming", plugged=True)


if __name__ == "__main__":
    unittest.main()
