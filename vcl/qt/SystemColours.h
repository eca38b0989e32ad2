#pragma once

// The system colours (clBtnFace, clWindow...) and the desktop's colour
// scheme. Library-internal.

#include "vcl/Controls.h"

#include <QColor>
#include <QPalette>

namespace Vcl {

// What the desktop asks of the programs' look, as its settings portal
// tells it.
struct TAppearance
{
    enum TScheme { NoPreference, Dark, Light };
    TScheme Scheme = NoPreference;
    bool HighContrast = false;
    QColor Accent; // invalid where the desktop gives none

    bool operator==(const TAppearance &) const = default;
};

// The system colours come from the application's palette: the desktop's
// colour scheme, where its platform theme gives one (KDE's, qt6ct's, a dark
// one), else the classic colours of the Windows style. Call it once the
// style is set.
void ChooseSystemColours();

// Whether the platform theme carries a desktop's scheme of its own (KDE's
// and LXQt's, qt6ct's, any the user named), which stands as it is; Qt's
// own themes and its GTK 3 theme carry none (GTK 3's palette stays light
// whatever GNOME's style is).
bool ThemeCarriesScheme();

// The palette for Appearance over Theme, the palette chosen at start: a
// high-contrast one where high contrast is asked for, a dark one where a
// dark style is asked for and Theme is light; else Theme.
QPalette PaletteFor(const TAppearance &Appearance, const QPalette &Theme);

// The desktop's appearance now: the palette follows it, unless the
// platform theme carries a scheme of its own.
void ApplyAppearance(const TAppearance &Appearance);

// GNOME's dark style (libadwaita's colours), its accent as the highlight
// where one is given.
QPalette DarkPalette(const QColor &Accent = {});
// GNOME's high contrast: black on white, or white on black for its dark
// style; text, highlight and frames at least 7:1 on every background.
QPalette HighContrastPalette(bool Dark);

// WCAG's contrast ratio of two colours, from 1 to 21.
double ContrastRatio(const QColor &A, const QColor &B);

QColor ToQColor(TColor Color);

// Where the widget can colour its text, pictures are drawn in this colour
// on the widget's Background: the classic blue, which ordinary text never
// has; under the desktop's colour scheme its highlight, or where that is
// too faint on Background (the letters of a picture show the background
// through the block), the scheme's text colour for it.
QColor ControlPictureColor(QPalette::ColorRole Background);

} // namespace Vcl
