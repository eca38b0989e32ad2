"""The facts the device tests share with the other tests, from their one
home: the programs' form descriptions for the texts the forms show, and
tests/facts.json for the rest (the messages' prefixes, the box's rules,
the guest's screen)."""

import json
import os
import re

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

with open(os.path.join(SOURCE, "tests", "facts.json"), encoding="utf-8") as _source:
    FACTS = json.load(_source)

SCREEN = tuple(FACTS["guest_screen"])


def form_description(program):
    with open(os.path.join(SOURCE, program, "TestKeyPressed.dfm"), encoding="utf-8") as source:
        return source.read()


def form_property(program, name):
    """A string property of the form itself (indented once), such as its
    Caption, or of any component where the form has none; the quoted text
    as it stands, or '' where there is none."""
    text = form_description(program)
    match = re.search(r"^  %s = '([^']*)'$" % re.escape(name), text, re.M) or \
        re.search(r"^\s*%s = '([^']*)'$" % re.escape(name), text, re.M)
    return match.group(1) if match else ""


def form_caption(program):
    return form_property(program, "Caption")


def ime_name():
    return form_property("cardbox", "ImeName")


def list_heading():
    """The first line of cardbox's input list, as its form describes it."""
    match = re.search(r"Lines\.Strings = \(\s*'([^']*)'", form_description("cardbox"))
    return match.group(1) if match else ""


def message_prefix(program):
    return FACTS["messages"][program]


def box_text(caption, message, line_end="\r\n"):
    """What Ctrl+C in a message box copies: its texts between rules."""
    rule = FACTS["box_rule"]
    lines = [rule, caption, rule, message, rule, FACTS["box_button"], rule]
    return "".join(line + line_end for line in lines)
