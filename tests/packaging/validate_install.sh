#!/usr/bin/env bash
# `cmake --install` puts the programs, their desktop entries, AppStream
# metainfo, the icon, the manual pages and the package's documents where a
# desktop and man find them, and each file passes its validator.
# Usage: validate_install.sh <build dir>
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

expected="bin/cardbox
bin/cardwatch
share/applications/example.cardbox.cardbox.desktop
share/applications/example.cardbox.cardwatch.desktop
share/doc/cardbox/changelog.gz
share/doc/cardbox/copyright
share/icons/hicolor/128x128/apps/cardbox.png
share/icons/hicolor/64x64/apps/cardbox.png
share/man/man1/cardbox.1.gz
share/man/man1/cardwatch.1.gz
share/metainfo/example.cardbox.cardbox.metainfo.xml
share/metainfo/example.cardbox.cardwatch.metainfo.xml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { printf 'FAIL: installed\n%s\ninstead of\n%s\n' "$actual" "$expected" >&2; exit 1; }

desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml

# Each manual page renders without a warning from groff, and says what the
# program is.
for program in cardbox cardwatch; do
    page="$prefix/share/man/man1/$program.1.gz"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { printf 'FAIL: %s.1 renders with warnings:\n%s\n' "$program" "$warnings" >&2; exit 1; }
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -q "^NAME" ||
        { echo "FAIL: $program.1 does not render" >&2; exit 1; }
done
