"""The guest kernel's own log of the USB keyboard (its evdev events, as
the agent keeps them: [seconds, code, value]) set against the key events
the rig sent ([code, 1 or 0]): where a card arrived wrong, this tells the
emulated road's loss (QEMU's queue, the guest's USB) from the desktop's
or the program's."""

# The kernel's own repeats (value 2) are none of the rig's.
REPEAT = 2


def pressed(log):
    return [event for event in log if event[2] != REPEAT]


def as_sent(log, sent, sent_from):
    """Whether the kernel got every event sent from Sent_from on, as sent;
    it got every earlier one, as the cards before were whole."""
    got = [[code, value] for _, code, value in pressed(log)]
    mine = sent[sent_from:]
    return got[sent_from:sent_from + len(mine)] == mine


def road(log, sent, sent_from):
    """Where the events sent from Sent_from on went wrong, in words."""
    got = [[code, value] for _, code, value in pressed(log)]
    repeats = len(log) - len(got)
    mine = sent[sent_from:]
    if as_sent(log, sent, sent_from):
        return "; the guest's kernel got every key event as sent, so the desktop or the program lost it" + \
            (" (the kernel repeated keys %d times)" % repeats if repeats else "")
    return "; the guest's kernel got %s of the %d events sent (%s): the emulated road lost them" % \
        (max(0, len(got) - sent_from), len(mine), got[sent_from:sent_from + len(mine) + 4])


def compare(log, sent):
    """Whether the kernel got every event sent, in order, and the spacing
    it saw within a card (gaps under 100 ms), which the USB keyboard's
    polling may widen beyond the rig's."""
    kept = pressed(log)
    got = [[code, value] for _, code, value in kept]
    first_difference = next((i for i, (a, b) in enumerate(zip(got, sent)) if a != b), None)
    if first_difference is None and len(got) != len(sent):
        first_difference = min(len(got), len(sent))
    times = [at for at, _, _ in kept]
    gaps = sorted(b - a for a, b in zip(times, times[1:]) if b - a < 0.1)
    return {"read": True, "sent": len(sent), "got": len(got), "all": got == sent,
            "first_difference": first_difference, "repeats": len(log) - len(kept),
            "median_gap_ms": round(gaps[len(gaps) // 2] * 1000, 1) if gaps else None}


def typed(log, sent_from, characters, shift=42):
    """What the kernel's events from Sent_from on typed, up to and with the
    first Enter, as a reader's keys on a US layout: Characters maps a Linux
    key code to the character of its key, Shift is Shift's code. None
    where no Enter came."""
    shifted = False
    out = []
    for _, code, value in pressed(log)[sent_from:]:
        if code == shift:
            shifted = value == 1
        elif value == 1 and code in characters:
            character = characters[code]
            out.append(character.upper() if shifted else character)
            if character == "\r":
                return "".join(out)
    return None


def first_key_at(log, sent_from):
    """The kernel's time of the first event sent from Sent_from on."""
    kept = pressed(log)
    return kept[sent_from][0] if sent_from < len(kept) else None
