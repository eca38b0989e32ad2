#!/usr/bin/env bash
# Runs a program that must not start, and checks that it exits with 1 and
# says why in exactly the line given.
# Usage: expect_failure.sh <expected stderr line> <program> [<arguments>...]
set -uo pipefail
expected=$1
shift
stderr=$("$@" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, not 1; it said: $stderr" >&2; exit 1; }
[ "$stderr" = "$expected" ] || { printf 'FAIL: it said\n%s\ninstead of\n%s\n' "$stderr" "$expected" >&2; exit 1; }
