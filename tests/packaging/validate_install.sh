#!/usr/bin/env bash
# `cmake --install` puts the programs, their desktop entries, AppStream
# metainfo and the icon where a desktop finds them, and each file passes its
# validator.
# Usage: validate_install.sh <build dir>
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

expected="bin/cardbox
bin/cardwatch
share/applications/example.cardbox.cardbox.desktop
share/applications/example.cardbox.cardwatch.desktop
share/icons/hicolor/128x128/apps/cardbox.png
share/icons/hicolor/64x64/apps/cardbox.png
share/metainfo/example.cardbox.cardbox.metainfo.xml
share/metainfo/example.cardbox.cardwatch.metainfo.xml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { printf 'FAIL: installed\n%s\ninstead of\n%s\n' "$actual" "$expected" >&2; exit 1; }

desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml
