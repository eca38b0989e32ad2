#!/usr/bin/env python3
"""Makes a Windows icon of an XPM picture of at most 255 colours: one image,
as large as the picture, in 256 colours (8 bits a pixel with a palette),
its clear pixels masked. The Windows build's icon resource comes from the
same picture that the Linux build compiles in.
Usage: xpm_to_ico.py <picture.xpm> <icon.ico>"""

import re
import struct
import sys


def read_xpm(path):
    """The picture's width, height, palette (colour per code, None for
    clear) and rows of codes."""
    with open(path, encoding="ascii") as source:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', source.read())
    width, height, count, per_pixel = (int(field) for field in strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + count]:
        code, rest = line[:per_pixel], line[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            colours[code] = None
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            colours[code] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        else:
            sys.exit("xpm_to_ico.py: %s: colour %r is not #RRGGBB or None" % (path, value))
    rows = [[line[i:i + per_pixel] for i in range(0, width * per_pixel, per_pixel)]
            for line in strings[1 + count:1 + count + height]]
    if len(rows) != height or any(len(row) != width for row in rows):
        sys.exit("xpm_to_ico.py: %s: the rows do not match %d by %d" % (path, width, height))
    return width, height, colours, rows


def icon(width, height, colours, rows):
    palette = sorted({c for c in colours.values() if c is not None})
    if len(palette) > 255:
        sys.exit("xpm_to_ico.py: more than 255 colours")
    index = {colour: i + 1 for i, colour in enumerate(palette)}
    stride = (width + 3) // 4 * 4
    mask_stride = ((width + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up, as bitmaps are
        line = bytes(index.get(colours[code], 0) for code in row)
        pixels += line + bytes(stride - width)
        bits = bytearray(mask_stride)
        for x, code in enumerate(row):
            if colours[code] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in [(0, 0, 0)] + palette)
    table += bytes(4 * (256 - len(palette) - 1))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 8, 0, len(pixels) + len(mask), 0, 0, 256, 0)
    image = header + table + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as out:
        out.write(icon(*read_xpm(sys.argv[1])))


main()
