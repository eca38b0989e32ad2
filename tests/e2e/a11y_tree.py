#!/usr/bin/env python3
"""Prints the accessibility tree of a running program as a screen reader
reads it over AT-SPI: one line per object that is showing, with its role,
name, and text where it has some ("role|name|text", line breaks as \\n),
or with --extents its place and size on the screen instead of its text
("role|name|x y width height"). Fails, naming the object, when any of them
holds a private-use character, which speech and braille cannot render.

Usage: a11y_tree.py <application name> [--extents]
"""

import sys

import pyatspi


def private_use(text):
    return [hex(ord(c)) for c in text if 0xE000 <= ord(c) <= 0xF8FF]


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def extents_of(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return ""
    return f"{box.x} {box.y} {box.width} {box.height}"


def walk(node, depth, lines, faults, extents=False):
    if depth > 20:
        return
    name = node.name or ""
    description = node.description or ""
    text = text_of(node)
    role = node.getRoleName()
    where = f"{role} '{name}'"
    for what, value in (("name", name), ("description", description), ("text", text)):
        if private_use(value):
            faults.append(f"{where}: its {what} {value!r} holds {', '.join(private_use(value))}")
    if node.getState().contains(pyatspi.STATE_SHOWING) or depth <= 1:
        last = extents_of(node) if extents else text
        lines.append("|".join(value.replace("\n", "\\n") for value in (role, name, last)))
    for child in node:
        if child is not None:
            walk(child, depth + 1, lines, faults, extents)


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    applications = [app for app in desktop if app is not None and app.name == wanted]
    if not applications:
        names = ", ".join(app.name for app in desktop if app is not None)
        sys.exit(f"a11y_tree: no application '{wanted}' on the accessibility bus (there are: {names})")
    lines, faults = [], []
    walk(applications[0], 0, lines, faults, "--extents" in sys.argv[2:])
    print("\n".join(lines))
    if faults:
        sys.exit("a11y_tree: private-use characters reach AT-SPI:\n" + "\n".join(faults))


if __name__ == "__main__":
    main()
