#!/usr/bin/env bash
# The Debian package: built by CPack, accepted by lintian without an error
# or a warning, its dependencies taken from the shared libraries and
# satisfiable here, and the cardbox it installs starts and opens its window
# under Xvfb.
# Usage: deb_smoke.sh <build dir> <xshot>
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$(cd "$1" && pwd)
XSHOT=$2

# package_of_library <soname>: the installed package that ships the copy
# the built cardbox loads, such as libqt6core6t64 for libQt6Core.so.6 on
# Debian 13.
package_of_library() {
    local path package
    path=$(ldd "$BUILD/cardbox/cardbox" | awk -v name="$1" '$1 == name { print $3; exit }')
    [ -n "$path" ] || return 1
    package=$({ dpkg-query -S "$path" || dpkg-query -S "$(readlink -f "$path")"; } 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$package" ] && echo "$package"
}

(cd "$BUILD" && cpack -G DEB -B "$E2E_WORK/package" >"$E2E_WORK/cpack.log" 2>&1) || fail "cpack failed: $(tail -n 5 "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/package/cardbox_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# Each library by the package that ships it on this release: Debian 13
# renamed some for 64-bit time (libqt6core6t64).
for library in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libQt6DBus.so.6 libxcb.so.1 libc.so.6 \
    libstdc++.so.6; do
    package=$(package_of_library "$library") || fail "no installed package ships $library"
    [[ ", $depends," =~ [\ ,]"$package"[\ ,] ]] || fail "Depends lacks $package (for $library): $depends"
done
lintian --fail-on error,warning "$deb" >"$E2E_WORK/lintian.log" 2>&1 ||
    fail "lintian does not accept the package: $(grep -E '^[EW]: ' "$E2E_WORK/lintian.log")"
grep -E '^[EW]: ' "$E2E_WORK/lintian.log" && fail "lintian reports the above"
apt-get install --simulate -q "$deb" >"$E2E_WORK/apt.log" 2>&1 || fail "the package cannot be installed here: $(tail -n 5 "$E2E_WORK/apt.log")"

root="$E2E_WORK/root"
dpkg-deb -x "$deb" "$root"
start_x
start_program "$root/usr/bin/cardbox"
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
wait_for_active "$CARDBOX_TITLE"
