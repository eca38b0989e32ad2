#!/usr/bin/env python3
"""Checks a Windows build's program file as a Windows user's tools would see
it: it imports only Windows' own DLLs, carries no time stamp, runs as a
windowed program, and its version information (Chinese (PRC), code page
936) and its one 50 by 30, 256-colour icon are as designed.
Usage: check_pe.py <cardbox.exe | cardwatch.exe>"""

import os
import struct
import sys

import pefile

# The DLLs of Windows itself: nothing needs to lie beside the program.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "imm32.dll", "msvcrt.dll", "ole32.dll",
               "oleacc.dll", "advapi32.dll", "shell32.dll", "version.dll"}

MAKER = {
    "CompanyName": "The Cardbox Project",
    "LegalCopyright": "Copyright (C) 2026 The Cardbox Project",
    "LegalTrademarks": "Cardbox is a name of The Cardbox Project",
}
EXPECTED = {
    "cardbox.exe": dict(MAKER, FileVersion="1.0.1.1", ProductVersion="1.0.0.0",
                        FileDescription="RFID Keyboard demo", ProductName="", InternalName="",
                        OriginalFilename="", Comments=""),
    "cardwatch.exe": dict(MAKER, FileVersion="1.0.1.1", ProductVersion="1.0.0.0",
                          FileDescription="Emulate Keyboard Demo", ProductName="Demo", InternalName="",
                          OriginalFilename="", Comments=""),
}

failures = []


def check(what, expected, actual):
    if expected != actual:
        failures.append("%s: expected %r, got %r" % (what, expected, actual))


def version_strings(pe):
    strings = {}
    translations = []
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings[table.LangID.decode().upper()] = {k.decode(): v.decode() for k, v in table.entries.items()}
            for var in getattr(entry, "Var", []):
                # pefile gives each pair as "0xLLLL 0xCCCC": language, code page.
                for pair in var.entry.values():
                    language, code_page = (int(value, 16) for value in pair.split())
                    translations.append((language, code_page))
    return strings, translations


def icons(pe):
    """The entries of the program's icon group: (width, height, colours, bits)."""
    groups = []
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                count = struct.unpack_from("<HHH", data)[2]
                for i in range(count):
                    width, height, colours, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
                    groups.append((width, height, colours or 256, bits))
    return groups


def main():
    path = sys.argv[1]
    name = os.path.basename(path).lower()
    pe = pefile.PE(path)
    imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check("DLLs beside Windows' own", set(), imports - SYSTEM_DLLS)
    check("time stamp", 0, pe.FILE_HEADER.TimeDateStamp)
    check("subsystem", pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"], pe.OPTIONAL_HEADER.Subsystem)
    fixed = pe.VS_FIXEDFILEINFO[0]
    check("fixed file version", (0x00010000, 0x00010001), (fixed.FileVersionMS, fixed.FileVersionLS))
    check("fixed product version", (0x00010000, 0x00010001), (fixed.ProductVersionMS, fixed.ProductVersionLS))
    strings, translations = version_strings(pe)
    check("translations", [(0x0804, 936)], translations)
    check("string tables", ["080403A8"], list(strings))
    check("version strings", EXPECTED[name], strings.get("080403A8"))
    check("icons", [(50, 30, 256, 8)], icons(pe))
    if failures:
        print("%s:\n  %s" % (name, "\n  ".join(failures)), file=sys.stderr)
        sys.exit(1)


main()
