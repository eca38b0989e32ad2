#!/usr/bin/env python3
"""The device tests with 200 cards a program (the test command gives each
50): every desktop of the guest, every program, every kind of card, the
keyboard unplugged mid-card, a card while a message is open, the French and
German layouts, the focus moments and cardbox's list, as
tests/device/run.py does them; then the counts, a line a desktop, and each
run's time, from the runs' check records (tests/device/summary.py).

Usage: bench/device_cards.py [--cards 200] [--sessions x11,wine,sway,gnome,kde] [--build build]
The figures of each desktop are kept in build/device-bench/cards-<desktop>.json.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cards", type=int, default=200)
    parser.add_argument("--sessions", default="x11,wine,sway,gnome,kde")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    options = parser.parse_args()
    folder = os.path.join(options.build, "device-bench")
    os.makedirs(folder, exist_ok=True)
    status = 0
    summaries = []
    for session in options.sessions.split(","):
        summary = os.path.join(folder, "cards-%s.json" % session)
        summaries.append(summary)
        code = subprocess.run([sys.executable, os.path.join(SOURCE, "tests/device/run.py"), "--session", session,
                               "--image", "auto", "--build", options.build,
                               "--windows-build", os.path.join(SOURCE, "build-windows"), "--cards", str(options.cards),
                               "--artifacts", folder, "--summary", summary]).returncode
        if code not in (0, 77):
            status = 1
    subprocess.run([sys.executable, os.path.join(SOURCE, "tests/device/summary.py")] +
                   [path for path in summaries if os.path.exists(path)])
    return status


if __name__ == "__main__":
    sys.exit(main())
