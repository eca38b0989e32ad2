#!/usr/bin/env python3
"""How fast a reader's road may be: the shortest spacing between key events
at which 200 cards still arrive whole through a USB keyboard in the QEMU
guest (tests/device/run.py), per session, and at that spacing whether the
guest's kernel itself got every event, so that a loss is put where it
happened. Beside it the same figure for xdotool typing into the same
program under Xvfb on this machine (XTEST, no keyboard at all).

The road's own limit is QEMU's USB keyboard: it hands the guest one queued
event per 8 ms poll out of a queue of 16, so a spacing under 8 ms fills
that queue over a card of 22 events or more.

Usage: bench/device_pace.py [--cards 200] [--sessions x11,sway,gnome,wine]
                            [--paces 12,10,8,6,4] [--build build]
Prints a table for docs/benchmarks.md; each run's figures are kept in
build/device-bench/.
"""

import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "device"))

import records  # noqa: E402
# cardbox on the road each desktop gives it; under GNOME Shell that is
# XWayland with Qt 6.4 and native Wayland with Qt 6.8 on.
PROGRAM = {"x11": "cardbox (x11)", "sway": "cardbox (forced wayland)", "gnome": "cardbox (wayland),cardbox (xwayland)",
           "wine": "cardbox.exe (wine)"}


def device_run(session, pace_ms, options):
    folder = os.path.join(options.build, "device-bench")
    os.makedirs(folder, exist_ok=True)
    summary = os.path.join(folder, "%s-%gms.json" % (session, pace_ms))
    command = [sys.executable, os.path.join(SOURCE, "tests/device/run.py"), "--session", session, "--image", "auto",
               "--build", options.build, "--windows-build", os.path.join(SOURCE, "build-windows"),
               "--cards", str(options.cards), "--pace", str(pace_ms / 1000), "--no-layouts",
               "--focus-rounds", "0", "--start-moments", "0",
               "--programs", PROGRAM[session], "--artifacts", folder, "--summary", summary]
    started = time.monotonic()
    run = subprocess.run(command, capture_output=True, text=True)
    if not os.path.exists(summary):
        raise SystemExit("bench/device_pace.py: the device run at %g ms left no summary %s (status %d):\n%s" %
                         (pace_ms, summary, run.returncode, (run.stderr or run.stdout)[-2000:]))
    with open(summary) as source:
        result = json.load(source)
    path = os.path.join(folder, result.get("records", ""))
    result["records"] = records.Records.read(path) if result.get("records") else records.Records()
    result["wall"] = time.monotonic() - started
    return result


def cards_whole(result):
    """The cards whole of every kind, counted as run.py and summary.py count
    them, from the same records."""
    return result["records"].totals(kind=records.CARD)


def xdotool_pace(options):
    """The shortest xdotool delay at which the cards arrive whole: the burst
    benchmark's road, card by card."""
    script = os.path.join(HERE, "device_xdotool.sh")
    result = subprocess.run(["bash", script, os.path.join(options.build, "cardbox/cardbox"), str(options.cards)],
                            capture_output=True, text=True)
    return result.stdout.strip() or "(failed: %s)" % result.stderr.strip()[-200:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cards", type=int, default=200)
    parser.add_argument("--sessions", default="x11,sway,gnome,wine")
    parser.add_argument("--paces", default="12,10,8,6,4")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    options = parser.parse_args()
    paces = [float(pace) for pace in options.paces.split(",")]
    print("| session | shortest spacing with %d/%d whole | the kernel got every event there "
          "(its median spacing) | below it |" % (options.cards, options.cards))
    print("|---|---|---|---|")
    for session in options.sessions.split(","):
        best, below = None, "—"
        for pace in paces:
            result = device_run(session, pace, options)
            if "skipped" in result:
                below = "not run: " + result["skipped"]
                break
            whole, sent = cards_whole(result)
            kernel = result.get("kernel", {})
            faults = len(result["records"].failed())
            if sent >= options.cards and whole == sent and not faults:
                best = (pace, kernel)
                continue
            below = "%g ms: %d/%d whole%s, the kernel %s" % (
                pace, whole, sent, ", given up" if sent < options.cards else "", "got every event" if kernel.get("all") else
                "got %s of %s events as sent (the first difference at %s)" % (
                    kernel.get("got"), kernel.get("sent"), kernel.get("first_difference")))
            break
        if best:
            print("| %s | %g ms | %s (%s ms) | %s |" % (session, best[0], "yes" if best[1].get("all") else "no",
                                                     best[1].get("median_gap_ms"), below))
        else:
            print("| %s | none of %s | — | %s |" % (session, options.paces, below))
    print("| xdotool into cardbox under Xvfb | %s | (no keyboard) | — |" % xdotool_pace(options))


if __name__ == "__main__":
    main()
