#!/usr/bin/env python3
"""Packs files into a zip that holds nothing of the time or the machine it
was made on: a fixed date, fixed permissions, no extra fields, the entries
in the order given, so that the same files give the same bytes.
Usage: make_zip.py <archive.zip> <name>=<file>..."""

import sys
import zipfile

FIXED_TIME = (2026, 1, 1, 0, 0, 0)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for entry in sys.argv[2:]:
            name, _, path = entry.partition("=")
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read())


main()
