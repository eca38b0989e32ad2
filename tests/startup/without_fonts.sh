#!/usr/bin/env bash
# Without the classic fonts a program still starts and runs, and says in one
# line on standard error which packages give the classic look.
# Usage: without_fonts.sh <program>
set -uo pipefail
name=$(basename "$1")
stderr=$(VCL_FONT_PATH=/nonexistent QT_QPA_PLATFORM=offscreen timeout 3 "$1" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 124 ] || { echo "FAIL: it ended (status $status) instead of running; it said: $stderr" >&2; exit 1; }
expected="$name: for the classic look install fonts-wine (MS Sans Serif) and xfonts-wqy (WenQuanYi Bitmap Song); drawing substitute fonts, condensed to the designed widths"
[ "$stderr" = "$expected" ] || { printf 'FAIL: it said\n%s\ninstead of\n%s\n' "$stderr" "$expected" >&2; exit 1; }
