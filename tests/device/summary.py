#!/usr/bin/env python3
"""The device tests' counts, one line a session, from the summaries the
tests leave (run.py --summary): the programs, the cards each was given and
how many arrived whole, the boot and the whole run's time; or why a
session did not run.

Usage: summary.py <folder of summaries> | <summary>...
"""

import glob
import json
import os
import sys


# What is counted apart from the cards: checks of a program's state.
CHECKS = ("list", "ID box", "a card swallowed", "box ")


def whole_of(counts):
    cards = [(w, s) for what, (w, s) in counts.items() if not what.startswith(CHECKS)]
    return sum(w for w, _ in cards), sum(s for _, s in cards)


def line_of(summary):
    session = summary.get("session", "?")
    if "skipped" in summary:
        return "device tests, %s: not run: %s" % (session, summary["skipped"])
    parts = []
    for program in summary.get("programs", []):
        whole, sent = whole_of(program["counts"])
        checks = ["%s %d/%d" % (what, w, s) for what, (w, s) in program["counts"].items()
                  if what.startswith(CHECKS)]
        faults = len(program.get("faults", []))
        parts.append("%s %d/%d cards whole%s%s" % (program["program"], whole, sent,
                                                     "".join(", " + check for check in checks),
                                                     ", %d faults" % faults if faults else ""))
    if summary.get("left_out"):
        parts.append("left to bench/device_cards.py: %s" % ", ".join(summary["left_out"]))
    return "device tests, %s on %s (%s, the desktop up in %s s, %s s in all): %s" % (
        session, summary.get("release", "?"), summary.get("accel", "?"), summary.get("boot_seconds", "?"),
        summary.get("seconds", "?"), "; ".join(parts) or "nothing ran")


def main():
    given = sys.argv[1:] or ["build/device-artifacts"]
    paths = sorted(glob.glob(os.path.join(given[0], "*.json"))) if os.path.isdir(given[0]) else given
    if not paths:
        print("device tests: no summaries in %s" % given[0])
    for path in paths:
        with open(path) as source:
            print(line_of(json.load(source)))


if __name__ == "__main__":
    main()
