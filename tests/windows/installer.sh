#!/usr/bin/env bash
# The Windows packages: each .exe imports only Windows' own DLLs and has no
# time stamp; its version information and icon are as designed (read with
# python3-pefile); the zip holds both programs, the README and the licence;
# the installer installs per machine, with Start-menu entries and an
# uninstaller registered under Uninstall, silently with /S, and uninstalls
# as silently, leaving nothing behind.
# Usage: installer.sh <Windows build folder>
. "$(dirname "$0")/winelib.sh"
here=$(dirname "$0")

for exe in "$CARDBOX_EXE" "$CARDWATCH_EXE"; do
    /usr/bin/python3 "$here/check_pe.py" "$exe" || fail "$(basename "$exe") is not as designed"
done

# The zip holds the programs, the README and the licence, with the same
# fixed time on each: nothing of when it was made.
zip=$(ls "$WINDOWS_BUILD"/cardbox-*-windows.zip)
assert_eq "the zip's files and their times" \
    "LICENSE.txt README.md cardbox.exe cardwatch.exe {(2026, 1, 1, 0, 0, 0)}" \
    "$(/usr/bin/python3 -c 'import sys, zipfile
infos = zipfile.ZipFile(sys.argv[1]).infolist()
print(*sorted(i.filename for i in infos), {i.date_time for i in infos})' "$zip")"

start_x
make_prefix
setup=$(ls "$WINDOWS_BUILD"/cardbox-*-setup.exe)
timeout 120 wine "$setup" /S >>"$E2E_WORK/wine.log" 2>&1 || fail "the installer failed (see wine.log)"
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Cardbox"
for file in cardbox.exe cardwatch.exe README.md LICENSE.txt uninstall.exe; do
    [ -e "$installed/$file" ] || fail "the installer did not install $file"
done
cmp "$installed/cardbox.exe" "$CARDBOX_EXE" || fail "the installed cardbox.exe is not the one built"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Cardbox"
[ -e "$menu/Cardbox.lnk" ] && [ -e "$menu/Cardwatch.lnk" ] ||
    fail "no Start-menu entries for all users in $menu"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cardbox'
registered=$(wine reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r')
[[ "$registered" == *'uninstall.exe" /S'* ]] || fail "no uninstaller under $key: [$registered]"

# The installed program starts.
start_exe "$installed/cardbox.exe"
find_window "$CARDBOX_WINDOW_NAME" >/dev/null
stop_programs "$LAST_PID"
wait_for_wine

timeout 120 wine "$installed/uninstall.exe" /S >>"$E2E_WORK/wine.log" 2>&1 || fail "the uninstaller failed"
wait_until 30 sh -c '[ ! -e "$1" ]' _ "$installed/uninstall.exe" || fail "the uninstaller left $installed"
wineserver -w
[ ! -e "$installed" ] || fail "the uninstaller left $(ls "$installed")"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entries"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left $key"
echo "PASS"
