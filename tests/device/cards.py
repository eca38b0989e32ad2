"""The cards a reader presents, and what a desktop's layout makes of its
keys.

A reader sends the keys a US layout gives its UID's characters; the
desktop turns each key into a character by its own layout, as it does any
keyboard's. So on a French (AZERTY) desktop the top row without Shift
gives &é"'(-è_çà and the key that is A on a US layout gives Q; a German
(QWERTZ) one gives the digits and A to F as a US one does.
"""

import random

# Kinds of card: a UID of ten decimal digits; of eight hexadecimal
# characters, its letters in upper case (the reader holds Shift for them);
# one digit ten times over (the same key pressed again at once); and a card
# the reader ends without Enter, a person pressing it a moment later.
DECIMAL, HEX, REPEATED, NO_ENTER = "decimal", "hex", "repeated", "without Enter"
KINDS = (DECIMAL, HEX, REPEATED, NO_ENTER)

# Of every ten cards: five decimal, three hexadecimal, one repeated, one
# without Enter, shuffled.
MIX = [DECIMAL] * 5 + [HEX] * 3 + [REPEATED, NO_ENTER]

FRENCH_TOP_ROW = dict(zip("1234567890", "&é\"'(-è_çà"))
FRENCH_LETTERS = {"a": "q", "q": "a", "w": "z", "z": "w", "m": ","}


class Card:
    def __init__(self, kind, uid):
        self.kind = kind
        self.uid = uid

    @property
    def enter(self):
        return self.kind != NO_ENTER

    def __repr__(self):
        return "%s card %s" % (self.kind, self.uid)


def uid_of(kind, rng, serial):
    if kind == HEX:
        return "".join(rng.choice("0123456789ABCDEF") for _ in range(8))
    if kind == REPEATED:
        return str(serial % 10) * 10
    return "".join(rng.choice("0123456789") for _ in range(10))


def deck(count, seed, kinds=KINDS):
    """Count cards of the given kinds, the same for the same seed."""
    rng = random.Random(seed)
    mix = [kind for kind in MIX if kind in kinds] or [DECIMAL]
    cards = []
    while len(cards) < count:
        batch = list(mix)
        rng.shuffle(batch)
        for kind in batch[: count - len(cards)]:
            cards.append(Card(kind, uid_of(kind, rng, len(cards))))
    return cards


def as_typed(text, layout):
    """What a desktop with Layout makes of a reader's keys for Text."""
    if layout in ("us", "de"):
        return text
    if layout != "fr":
        raise ValueError("no layout %s" % layout)
    out = []
    for character in text:
        if character.isdigit():
            out.append(FRENCH_TOP_ROW[character])
        elif character.isalpha():
            letter = FRENCH_LETTERS.get(character.lower(), character.lower())
            out.append(letter.upper() if character.isupper() else letter)
        else:
            out.append(character)
    return "".join(out)
