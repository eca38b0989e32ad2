#pragma once

// The fonts that forms are drawn in. Library-internal.
//
// "MS Sans Serif", the classic forms' font, is a bitmap font with strikes
// for 13, 16 and 20 pixel cells, and the distribution's fontconfig rejects
// bitmap fonts; Chinese text beside it is drawn in WenQuanYi Bitmap Song at
// the classic 12 pixels; control characters are drawn in the library's own
// font. All of them are registered with fontconfig when the toolkit starts,
// before Qt first reads its font database.

#include <QFont>
#include <QFontMetrics>
#include <QString>

class TFont;

namespace Vcl {

// The width of the 52 letters A-Z a-z: what the classic library measures a
// font's average character width by.
int AlphabetWidth(const QFontMetrics &Metrics);

// Whether the classic Latin font, and the Chinese one, were found.
bool ClassicLatinFontInstalled();
bool ClassicCjkFontInstalled();

// The line that tells a user what gives the classic look, or empty when
// nothing is missing.
QString MissingFontsNote();

// The Qt font for Font at the screen's resolution: the classic strike
// nearest to its height where there is one, else a scalable substitute
// condensed to the classic font's widths.
QFont ToQFont(const TFont &Font);

// The font of message boxes: the forms' default font at this resolution.
QFont DialogFont();

// Called as the first control character is made into its picture: from
// then on, the control font's files that forms use are given to Qt.
void ControlPicturesShown();

// Where Font is the substitute for the classic font, the same font
// condensed or widened so that Text is as wide as the classic fonts draw it:
// the width a form's design gives it. Any other font comes back as it is.
QFont FittedToClassicWidth(QFont Font, const QString &Text);

// Fits Font's text width to at most Width pixels by condensing it, where
// Font can be condensed; returns Font unchanged when Text already fits.
QFont CondensedToFit(QFont Font, const QString &Text, int Width);

} // namespace Vcl
