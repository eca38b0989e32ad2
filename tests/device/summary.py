#!/usr/bin/env python3
"""The device tests' counts, one line a session, from what the tests leave
(run.py --summary): each program's cards whole, its checks and its known
faults, counted from the check records beside the summary, as run.py
counts them; the boot's and the whole run's time; or why a session did
not run.

Usage: summary.py <folder of summaries> | <summary>...
"""

import glob
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import records  # noqa: E402


def records_of(path, summary):
    name = summary.get("records") or os.path.basename(os.path.splitext(path)[0]) + ".records.jsonl"
    beside = os.path.join(os.path.dirname(path), name)
    return records.Records.read(beside) if os.path.exists(beside) else records.Records()


def line_of(path, summary, log):
    session = summary.get("session", "?")
    if "skipped" in summary:
        return "device tests, %s: not run: %s" % (session, summary["skipped"])
    parts = [log.line(program) for program in log.programs()]
    failed = log.failed()
    if failed:
        parts.append("%d failed" % len(failed))
    return "device tests, %s on %s (%s, the desktop up in %s s, %s s in all): %s" % (
        session, summary.get("release", "?"), summary.get("accel", "?"), summary.get("boot_seconds", "?"),
        summary.get("seconds", "?"), "; ".join(parts) or "nothing ran")


def summaries(given):
    if len(given) == 1 and os.path.isdir(given[0]):
        return sorted(path for path in glob.glob(os.path.join(given[0], "*.json")))
    return given


def main():
    given = sys.argv[1:] or ["build/device-artifacts"]
    paths = summaries(given)
    if not paths:
        print("device tests: no summaries in %s" % given[0])
    for path in paths:
        with open(path) as source:
            summary = json.load(source)
        print(line_of(path, summary, records_of(path, summary)))


if __name__ == "__main__":
    main()
