#!/usr/bin/env python3
"""Draws the library's control-character font: one glyph per C0 control
character and DEL, at U+F700 + code (DEL at U+F77F), each the character's
ASCII abbreviation (CR, LF, ESC, ...) in light letters on a solid block, so
that it reads at a glance and looks like nothing a person types. Writes one
BDF file per cell height, and VclControls.ttf, the 13-pixel design drawn as
square outlines, which stays sharp at any whole multiple of its size where
a bitmap cannot be scaled (a Wayland output's own scale). The TrueType file
needs python3-fonttools.

Usage: vcl/qt/fonts/make_control_font.py [<folder>]   (default: next to this script)
"""

import os
import sys

NAMES = ["NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF", "VT", "FF",
         "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",
         "SUB", "ESC", "FS", "GS", "RS", "US"]
CODES = [(code, name) for code, name in enumerate(NAMES)] + [(127, "DEL")]
FIRST = 0xF700

# 5 by 7 letters, one string per row, '#' for ink.
LETTERS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
}

# Cell height: (ascent, scale of the letters, rows of block above and below
# the letters). The cells are those of the classic font's strikes, and one
# twice the smallest for high resolutions.
STRIKES = {
    13: (11, 1, 2),
    16: (13, 1, 2),
    20: (16, 1, 3),
    26: (22, 2, 2),
}


def glyph(name, cell, ascent, scale, pad):
    """The rows of a glyph, as lists of 0/1, and its width."""
    letter_width = 5 * scale
    gap = scale
    inner = len(name) * letter_width + (len(name) - 1) * gap
    width = inner + 2 * (gap + 1)
    height = 7 * scale + 2 * pad
    rows = [[1] * width for _ in range(height)]
    for corner_y in (0, height - 1):
        rows[corner_y][0] = rows[corner_y][width - 1] = 0
    x = gap + 1
    for ch in name:
        for y, line in enumerate(LETTERS[ch]):
            for lx, pixel in enumerate(line):
                if pixel == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            rows[pad + y * scale + dy][x + lx * scale + dx] = 0
        x += letter_width + gap
    # The block sits centred on the letters' cap height.
    top = max(0, (ascent - height) // 2 + (cell - ascent) // 4)
    return rows, width, height, top


def bdf(cell):
    ascent, scale, pad = STRIKES[cell]
    descent = cell - ascent
    glyphs = []
    for code, name in CODES:
        rows, width, height, top = glyph(name, cell, ascent, scale, pad)
        hexrows = []
        for row in rows:
            bits = "".join(str(b) for b in row).ljust((width + 7) // 8 * 8, "0")
            hexrows.append("%0*X" % (len(bits) // 4, int(bits, 2)))
        yoff = ascent - top - height
        glyphs.append((FIRST + code, name, width, height, yoff, hexrows))
    out = ["STARTFONT 2.1",
           "FONT -cardbox-VCL Controls-medium-r-normal--%d-%d-72-72-p-0-iso10646-1" % (cell, cell * 10),
           "SIZE %d 72 72" % cell,
           "FONTBOUNDINGBOX %d %d 0 %d" % (max(g[2] for g in glyphs) + 2, cell, -descent),
           "STARTPROPERTIES 8",
           'FAMILY_NAME "VCL Controls"',
           'WEIGHT_NAME "Medium"',
           "PIXEL_SIZE %d" % cell,
           "FONT_ASCENT %d" % ascent,
           "FONT_DESCENT %d" % descent,
           'CHARSET_REGISTRY "ISO10646"',
           'CHARSET_ENCODING "1"',
           'COPYRIGHT "Copyright (C) 2026 The Cardbox Project, MIT licence"',
           "ENDPROPERTIES",
           "CHARS %d" % len(glyphs)]
    for encoding, name, width, height, yoff, hexrows in glyphs:
        out += ["STARTCHAR %s" % name, "ENCODING %d" % encoding, "SWIDTH %d 0" % ((width + 2) * 1000 // cell),
                "DWIDTH %d 0" % (width + 2), "BBX %d %d 1 %d" % (width, height, yoff), "BITMAP"]
        out += hexrows
        out.append("ENDCHAR")
    out.append("ENDFONT")
    return "\n".join(out) + "\n"


# The outlines: one design pixel is this many font units, and the em is the
# 13-pixel cell's character height, 11 pixels, as for the classic font, so
# that at the text's own pixel size a design pixel is one pixel, and at twice
# that size two.
UNITS = 64
OUTLINE_CELL = 13


def outline_glyph(pen, rows, height, yoff):
    """Each run of ink in a row becomes a rectangle, drawn clockwise."""
    for r, row in enumerate(rows):
        top = (yoff + height - r) * UNITS
        x = 0
        while x < len(row):
            if not row[x]:
                x += 1
                continue
            start = x
            while x < len(row) and row[x]:
                x += 1
            left, right = (1 + start) * UNITS, (1 + x) * UNITS
            pen.moveTo((left, top - UNITS))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, top - UNITS))
            pen.closePath()


def ttf(path):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    ascent, scale, pad = STRIKES[OUTLINE_CELL]
    descent = OUTLINE_CELL - ascent
    builder = FontBuilder(ascent * UNITS, isTTF=True)
    # A fixed date, so that the same drawing gives the same file.
    builder.setupHead(unitsPerEm=ascent * UNITS, created=0, modified=0)
    names = [".notdef"] + ["uni%04X" % (FIRST + code) for code, _ in CODES]
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({FIRST + code: "uni%04X" % (FIRST + code) for code, _ in CODES})
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (ascent * UNITS // 2, 0)}
    for code, name in CODES:
        rows, width, height, top = glyph(name, OUTLINE_CELL, ascent, scale, pad)
        pen = TTGlyphPen(None)
        outline_glyph(pen, rows, height, ascent - top - height)
        glyphs["uni%04X" % (FIRST + code)] = pen.glyph()
        metrics["uni%04X" % (FIRST + code)] = ((width + 2) * UNITS, UNITS)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ascent * UNITS, descent=-descent * UNITS)
    builder.setupNameTable({"familyName": "VCL Controls Scalable", "styleName": "Regular",
                            "copyright": "Copyright (C) 2026 The Cardbox Project, MIT licence"})
    builder.setupOS2(sTypoAscender=ascent * UNITS, sTypoDescender=-descent * UNITS, sTypoLineGap=0,
                     usWinAscent=ascent * UNITS, usWinDescent=descent * UNITS)
    builder.setupPost()
    builder.save(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for cell in STRIKES:
        with open(os.path.join(folder, "VclControls-%d.bdf" % cell), "w") as f:
            f.write(bdf(cell))
    ttf(os.path.join(folder, "VclControls.ttf"))


if __name__ == "__main__":
    main()
