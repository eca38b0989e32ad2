#!/usr/bin/env bash
# The control-character font compiled into the library is what
# vcl/qt/fonts/make_control_font.py draws: its bitmap strikes and its outlines.
# Usage: control_font_current.sh <source folder>
set -euo pipefail
fonts="$1/vcl/qt/fonts"
drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
# The distribution's Python, which has fontTools.
/usr/bin/python3 "$fonts/make_control_font.py" "$drawn"
for file in "$drawn"/*; do
    cmp "$file" "$fonts/$(basename "$file")" ||
        { echo "FAIL: vcl/qt/fonts/$(basename "$file") is not what make_control_font.py draws; run it again" >&2; exit 1; }
done
