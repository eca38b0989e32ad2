#!/usr/bin/env python3
"""The device tests: the programs in a QEMU guest whose only keyboard is a
USB one, every key of every card sent into that keyboard through QMP, in
one desktop of the guest's (a session), each program in turn through the
scenarios of scenarios.py. Each observation is a check record
(records.py), written to <summary>.records.jsonl beside the session's
summary; the run passes when every record that is not a known fault
passed.

Usage: run.py --session x11|wine|sway|gnome|kde --image <guest> --build <build>
              [--windows-build <dir>] [--cards N] [--focus-rounds N]
              [--start-moments N] [--pace S] [--artifacts <dir>]
              [--programs a,b] [--no-layouts] [--without-plasma-shell]
              [--summary <file>]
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

import facts  # noqa: E402
import keylog  # noqa: E402
import platforms  # noqa: E402
import records  # noqa: E402
import rig  # noqa: E402
from scenarios import ProgramRun  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for the device tests


def make_payload(options, staging):
    """The second disk: the programs under test and the agent."""
    os.makedirs(os.path.join(staging, "bin"))
    for name, built in (("cardbox", "cardbox/cardbox"), ("cardwatch", "cardwatch/cardwatch"),
                        ("xshot", "tests/e2e/xshot"), ("keylog", "tests/e2e/keylog")):
        path = os.path.join(options.build, built)
        if not os.path.exists(path):
            raise rig.RigError("the build %s has no %s; build it first" % (options.build, built))
        shutil.copy(path, os.path.join(staging, "bin", name))
    if options.windows_build and os.path.isdir(options.windows_build):
        os.makedirs(os.path.join(staging, "windows"))
        for name in ("cardbox", "cardwatch"):
            path = os.path.join(options.windows_build, name, name + ".exe")
            if not os.path.exists(path):
                raise rig.RigError("the Windows build %s has no %s.exe; scripts/build-windows makes it" %
                                   (options.windows_build, name))
            shutil.copy(path, os.path.join(staging, "windows"))
    shutil.copytree(os.path.join(HERE, "guest"), os.path.join(staging, "guest"),
                    ignore=shutil.ignore_patterns("__pycache__"))


def guest_of_this_release():
    """The folder make-image keeps this machine's release's guest in."""
    with open("/etc/os-release") as source:
        fields = dict(line.rstrip("\n").split("=", 1) for line in source if "=" in line)
    release = fields.get("VERSION_ID", "").strip('"') or "testing"
    return subprocess.run([os.path.join(HERE, "make-image"), "--path", release], capture_output=True, text=True,
                          check=True).stdout.strip()


def why_not_run(options):
    if not os.path.exists(os.path.join(options.image, "complete")):
        return "there is no guest image %s (scripts/setup test makes it with tests/device/make-image)" % options.image
    packages = platforms.packages_of(options.image)
    if options.session == "wine" and "wine" not in packages:
        return "the guest's release has no Wine"
    if options.session == "kde" and "kwin-wayland" not in packages:
        return "the guest image has no KWin (tests/device/make-image makes a new one)"
    return platforms.payload_missing(options.build, options.windows_build, options.session)


def chosen(program, options):
    wanted = options.programs.split(",") if options.programs else None
    return not wanted or program.name in wanted or program.label in wanted


def run_session(options, summary, log):
    staging = tempfile.mkdtemp(prefix="device-payload.")
    guest = None
    try:
        make_payload(options, staging)
        guest = rig.Guest(options.image, staging, options.artifacts, options.session)
        guest.keyboard.pace = options.pace
        agent = guest.wait_for_agent(300)
        summary.update(release=agent.get("release"), accel=guest.accel)
        autostarted = platforms.started_with_the_session(options.session, platforms.qt_of(options.image),
                                                         release_of(agent.get("release", "")))
        if autostarted and not chosen(autostarted, options):
            autostarted = None
        start_desktop(guest, options, agent, summary, autostarted)
        if autostarted:
            ProgramRun(guest, autostarted, options, options.session, log).with_the_session()
        for program in platforms.programs_of(options.session, platforms.qt_of(options.image)):
            if not chosen(program, options):
                continue
            if program.platform.input_method:
                guest.request("start_input_method", {"ime_name": facts.ime_name()}, 120)
            run = ProgramRun(guest, program, options, options.session, log)
            run.run()
            summary["programs"].append({"program": program.label, "places": run.places,
                                        "box_seconds": [round(s, 3) for s in run.box_seconds]})
    except (rig.RigError, rig.AgentError) as error:
        log.add(options.session, "boot", records.CHECK, "the boot went to its end", False, str(error))
        print("device test %s: %s" % (options.session, error), file=sys.stderr)
    finally:
        if guest:
            summary["kernel"] = kernel_log_against(guest)
            guest.finish()
        shutil.rmtree(staging, ignore_errors=True)


def release_of(name):
    """12 or 13 from a Debian release's name; testing otherwise."""
    number = re.search(r"Linux (\d+) ", name)
    return number.group(1) if number else "testing"


def start_desktop(guest, options, agent, summary, autostart):
    """Starts the session's desktop, with Autostart (a Program) as the
    program it starts with its session."""
    desktop = "x11" if options.session == "wine" else options.session
    request = {"name": desktop, "screen": list(facts.SCREEN)}
    if desktop == "kde":
        request["shell"] = options.plasma_shell
    if autostart:
        request["autostart"] = {"name": autostart.name, "command": autostart.command(),
                                "env": dict(autostart.platform.env, **options.program_env)}
    up = guest.request("desktop", request, 300)
    summary.update(boot_seconds=round(time.monotonic() - guest.started_at, 1), facts=up["facts"])
    print("== %s on %s (%s): the desktop was up %.1f s after QEMU started (%s)%s" % (
        options.session, agent.get("release"), guest.accel, time.monotonic() - guest.started_at,
        ", ".join("%s %s" % item for item in up["facts"].items()),
        ", starting %s with its session" % autostart.label if autostart else ""), flush=True)


def kernel_log_against(guest):
    try:
        log = guest.request("keylog", {"start": 0})["events"]
    except (rig.RigError, rig.AgentError) as error:
        return {"read": False, "why": str(error)}
    return keylog.compare(log, guest.keyboard.sent)


def records_path(options):
    base = options.summary or os.path.join(options.artifacts, options.session + ".json")
    return os.path.splitext(base)[0] + ".records.jsonl"


def write_summary(options, summary):
    if options.summary:
        os.makedirs(os.path.dirname(os.path.abspath(options.summary)), exist_ok=True)
        with open(options.summary, "w") as out:
            json.dump(summary, out, indent=1)


def parse(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--session", required=True, choices=["x11", "wine", "sway", "gnome", "kde"])
    parser.add_argument("--image", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--windows-build")
    parser.add_argument("--cards", type=int, default=50)
    parser.add_argument("--layout-cards", type=int, default=6)
    parser.add_argument("--focus-rounds", type=int, default=3,
                        help="rounds of cards and Ctrl+C at 0, 10, 20 and 40 ms after the focus")
    parser.add_argument("--start-moments", type=int, default=4,
                        help="starts, each with its first card 0, 10, 20 or 40 ms after the focus, in turn")
    parser.add_argument("--pace", type=float, default=0.012)
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "device-artifacts"))
    parser.add_argument("--programs", help="only these programs or labels, comma-separated, e.g. cardbox")
    parser.add_argument("--no-layouts", dest="layouts", action="store_false")
    parser.add_argument("--without-plasma-shell", dest="plasma_shell", action="store_false",
                        help="KDE as KWin alone")
    parser.add_argument("--program-env", action="append", default=[], metavar="NAME=VALUE",
                        help="more environment for the programs, e.g. WAYLAND_DEBUG=1 (their logs are kept)")
    parser.add_argument("--summary", help="a file the run's figures are written to, as JSON, its check "
                                          "records beside it")
    options = parser.parse_args(argv)
    options.program_env = dict(item.split("=", 1) for item in options.program_env)
    return options


def main():
    options = parse()
    if options.image == "auto":
        options.image = guest_of_this_release()
    summary = {"session": options.session, "pace": options.pace, "cards": options.cards, "programs": []}
    log = records.Records()
    path = records_path(options)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    reason = why_not_run(options)
    if reason:
        print("device test not run: %s" % reason)
        summary["skipped"] = reason
        write_summary(options, summary)
        log.write(path)
        return SKIPPED
    started = time.monotonic()
    run_session(options, summary, log)
    summary["seconds"] = round(time.monotonic() - started, 1)
    summary["records"] = os.path.basename(path)
    write_summary(options, summary)
    log.write(path)
    print("device %s on %s: %s [%.0f s]; records in %s, artifacts in %s" % (
        options.session, summary.get("release", "?"),
        "; ".join(log.line(program) for program in log.programs()) or "nothing ran", summary["seconds"], path,
        os.path.join(options.artifacts, options.session)))
    return 0 if log.passed() and log.all else 1


if __name__ == "__main__":
    sys.exit(main())
