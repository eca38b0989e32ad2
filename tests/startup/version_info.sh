#!/usr/bin/env bash
# Checks the version information that a program file carries, as readelf
# shows it without running the program.
# Usage: version_info.sh <program> <expected JSON>
set -euo pipefail
actual=$(readelf -n "$1" | sed -n 's/^ *Packaging Metadata: //p')
[ "$actual" = "$2" ] || { printf 'FAIL: %s carries\n%s\ninstead of\n%s\n' "$1" "$actual" "$2" >&2; exit 1; }
