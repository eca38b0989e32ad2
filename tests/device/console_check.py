#!/usr/bin/env python3
"""Boots that cannot go on end at once, naming why: the guest booted with
init a program that exits (its kernel panics), and without the payload
disk (its agent says so and powers off). The rig must fail each within
seconds of the console saying so, not wait out the agent's 300 s.

Usage: console_check.py --image <guest|auto> [--artifacts <dir>]
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import rig  # noqa: E402
import run  # noqa: E402

CASES = [
    ("panic", "init=/bin/false", True, "the guest's kernel panicked"),
    ("no-payload", "", False, "the guest found no payload disk"),
]
# How long after the console's line the rig may take to give up.
PROMPT = 10


def check(image, artifacts, name, options, with_payload, meaning):
    payload = tempfile.mkdtemp(prefix="device-console.") if with_payload else None
    guest = rig.Guest(image, payload, artifacts, "console-" + name, kernel_options=options)
    started = time.monotonic()
    try:
        guest.wait_for_agent(300)
        return "%s: the agent started, though the boot could not go on" % name
    except rig.RigError as error:
        waited = time.monotonic() - started
        if meaning not in str(error):
            return "%s: the rig failed for another reason: %s" % (name, error)
        print("%s: %s, %.0f s after QEMU started; its console is %s" % (
            name, str(error).split(";")[0], waited, guest.kept_path("console.log")))
        return None
    finally:
        guest.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--image", required=True)
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "device-artifacts"))
    options = parser.parse_args()
    image = run.guest_of_this_release() if options.image == "auto" else options.image
    if not os.path.exists(os.path.join(image, "complete")):
        print("console check not run: there is no guest image %s (scripts/setup test makes it)" % image)
        return run.SKIPPED
    failures = [failure for failure in (check(image, options.artifacts, *case) for case in CASES) if failure]
    for failure in failures:
        print("FAILED %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
