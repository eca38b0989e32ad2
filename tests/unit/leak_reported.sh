#!/usr/bin/env bash
# LeakSanitizer, with the sanitizer stage's options and suppressions,
# reports fontconfig patterns that a program of ours drops: the
# suppressions hide only what fontconfig holds, never a leak of our own.
# Usage: leak_reported.sh <leak_through_fontconfig> <font file>
set -uo pipefail
output=$("$1" "$2" 2>&1)
status=$?
fail() {
    printf 'FAIL: %s\n--- its output (status %s):\n%s\n' "$1" "$status" "$output" >&2
    exit 1
}
[ "$status" -ne 0 ] || fail "the program's leaks went unreported"
grep -q 'ERROR: LeakSanitizer: detected memory leaks' <<<"$output" || fail "no leak report"
for dropped in DropADescribedFont DropACopy; do
    grep -qE "#[0-9]+ .* in ([a-z_:()]*::)?$dropped" <<<"$output" || fail "no leak reported from $dropped"
done
echo "reported: $(grep -cE '^(Direct|Indirect) leak' <<<"$output") leaks, from DropADescribedFont and DropACopy"
