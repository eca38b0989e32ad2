#!/usr/bin/env bash
# The Debian package: built by CPack, accepted by lintian without an error
# or a warning, its dependencies taken from the shared libraries and
# satisfiable here, and the cardbox it installs starts and opens its window
# under Xvfb.
# Usage: deb_smoke.sh <build dir> <xshot>
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$(cd "$1" && pwd)
XSHOT=$2

(cd "$BUILD" && cpack -G DEB -B "$E2E_WORK/package" >"$E2E_WORK/cpack.log" 2>&1) || fail "cpack failed: $(tail -n 5 "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/package/cardbox_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libxcb1 libc6 libstdc++6; do
    [[ "$depends" == *"$library "* || "$depends" == *"$library," || "$depends" == *"$library" ]] ||
        fail "Depends lacks $library: $depends"
done
lintian --fail-on error,warning "$deb" >"$E2E_WORK/lintian.log" 2>&1 ||
    fail "lintian does not accept the package: $(grep -E '^[EW]: ' "$E2E_WORK/lintian.log")"
grep -E '^[EW]: ' "$E2E_WORK/lintian.log" && fail "lintian reports the above"
apt-get install --simulate -q "$deb" >"$E2E_WORK/apt.log" 2>&1 || fail "the package cannot be installed here: $(tail -n 5 "$E2E_WORK/apt.log")"

root="$E2E_WORK/root"
dpkg-deb -x "$deb" "$root"
start_x
start_program "$root/usr/bin/cardbox"
find_window '^RFID Keyboard Input Demo1 ' >/dev/null
wait_for_active "$CARDBOX_TITLE"
