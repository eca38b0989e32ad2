#!/usr/bin/env bash
# Both programs and a message box under the desktop's colour scheme, as it
# reaches a Qt program through its platform theme: Qt's KDE theme reading
# kdeglobals (Breeze Dark's colours, and a high-contrast scheme of black,
# white and cyan), qt6ct with its "darker" scheme and the same
# high-contrast one, and KDE Plasma 6's own theme (plasma-integration, from
# Debian 13 on) with Breeze Dark, where the form and its message box are
# one face colour. Measured in screenshots: the window's background is
# the scheme's face colour, and the labels, the logged line's control
# blocks and the message keep WCAG's contrast against their background
# (4.5:1 under a dark scheme, 7:1 under high contrast). With no scheme the
# windows keep the classic grey and blue (whose blocks on the message's
# grey are 4.37:1, as they always were).
# Usage: schemes.sh <cardbox> <cardwatch> <xshot>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/schemes_lib.sh"
CARDBOX=$1
CARDWATCH=$2
XSHOT=$3

# A kdeglobals with the colours Window Button View Selection, each as
# "background foreground" in R,G,B.
kdeglobals() {
    local group colours
    for group in Window Button View Selection; do
        read -r -a colours <<<"$1"
        shift
        printf '[Colors:%s]\nBackgroundNormal=%s\nForegroundNormal=%s\n' "$group" "${colours[0]}" "${colours[1]}"
    done
}

# Sets up Scheme's settings in a home of its own and prints the environment
# that gives it to a program.
scheme_environment() {
    local scheme=$1 home="$E2E_WORK/home-$1"
    mkdir -p "$home/.config/qt6ct"
    case "$scheme" in
    none) ;;
    kde-dark | kde-contrast)
        if [ "$scheme" = kde-dark ]; then
            kdeglobals "49,54,59 239,240,241" "49,54,59 239,240,241" "35,38,41 239,240,241" "61,174,233 239,240,241"
        else
            kdeglobals "0,0,0 255,255,255" "0,0,0 255,255,255" "0,0,0 255,255,255" "0,255,255 0,0,0"
        fi >"$home/.config/kdeglobals"
        echo "XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5"
        ;;
    plasma-breeze-dark)
        cp "$BREEZE_DARK" "$home/.config/kdeglobals"
        echo "XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=6"
        ;;
    qt6ct-darker | qt6ct-contrast)
        local colours=/usr/share/qt6ct/colors/darker.conf
        [ "$scheme" = qt6ct-darker ] || colours="$(cd "$(dirname "$0")" && pwd)/high-contrast.conf"
        printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\n' "$colours" >"$home/.config/qt6ct/qt6ct.conf"
        echo "QT_QPA_PLATFORMTHEME=qt6ct"
        ;;
    esac
    echo "HOME=$home XDG_CONFIG_HOME=$home/.config"
}

# KDE Plasma 6's own platform theme, plasma-integration, as a Plasma session
# loads it, with Breeze Dark as the user chose it (its colours in
# kdeglobals, as Plasma writes them).
PLASMA_THEME=$(find /usr/lib -path '*/qt6/plugins/platformthemes/KDEPlasmaPlatformTheme6.so' 2>/dev/null | head -n 1)
BREEZE_DARK=/usr/share/color-schemes/BreezeDark.colors

start_x
# scheme, its face (clBtnFace: the palette's window colour, as Qt's own
# windows and message boxes have), the least contrast
while read -r scheme face least; do
    if [ "$scheme" = plasma-breeze-dark ] && { [ -z "$PLASMA_THEME" ] || [ ! -e "$BREEZE_DARK" ]; }; then
        echo "not checked: Breeze Dark through plasma-integration, which gives Qt 6 programs no theme on this release"
        continue
    fi
    # shellcheck disable=SC2046
    check_scheme "$scheme" "$face" "$least" \
        env -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORMTHEME -u KDE_SESSION_VERSION $(scheme_environment "$scheme")
done <<'SCHEMES'
none #d4d0c8 4
kde-dark #31363b 4.5
kde-contrast #000000 7
qt6ct-darker #222020 4.5
qt6ct-contrast #000000 7
plasma-breeze-dark #202326 4.5
SCHEMES
