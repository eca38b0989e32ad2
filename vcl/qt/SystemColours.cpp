#include "vcl/qt/SystemColours.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Vcl {
namespace {

// WCAG's ratio for normal text.
constexpr double Legible = 4.5;

struct TColours
{
    // Whether the palette is a desktop's scheme rather than the classic one.
    bool FromDesktop = false;
    // The palette chosen at start, which stands where the desktop's
    // appearance asks for nothing the theme lacks.
    QPalette Start;
    bool StartFromDesktop = false;
    // Whether a palette for the desktop's appearance replaces it now.
    bool Replaced = false;
};

TColours &Colours()
{
    static TColours colours;
    return colours;
}

// Whether the palette Qt has is the desktop's: every platform theme gives
// one, and one that is just Qt's own default (the Fusion style's) means the
// desktop chose none.
bool DesktopGivesColours()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (fusion && QGuiApplication::palette() != fusion->standardPalette())
        return true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#else
    return false;
#endif
}

bool IsDark(const QPalette &Palette)
{
    return Palette.color(QPalette::Window).lightness() < Palette.color(QPalette::WindowText).lightness();
}

// A palette of one colour group for every state: Face behind text and
// buttons, Base behind text controls, Text on all of them; Frame for the
// lines of bevels and frames.
QPalette Scheme(QColor Face, QColor Button, QColor Base, QColor Text, QColor Frame, QColor Highlight,
                QColor HighlightedText)
{
    QPalette palette(Text, Button, Frame, Frame, Frame, Text, Text, Base, Face);
    palette.setColor(QPalette::Midlight, Frame);
    palette.setColor(QPalette::Shadow, Frame);
    palette.setColor(QPalette::Highlight, Highlight);
    palette.setColor(QPalette::HighlightedText, HighlightedText);
    palette.setColor(QPalette::ToolTipBase, Base);
    palette.setColor(QPalette::ToolTipText, Text);
    palette.setColor(QPalette::PlaceholderText, Text);
    palette.setColor(QPalette::Link, Highlight);
    return palette;
}

} // namespace

void ChooseSystemColours()
{
    TColours &colours = Colours();
    colours.FromDesktop = DesktopGivesColours();
    if (!colours.FromDesktop)
        QApplication::setPalette(QApplication::style()->standardPalette());
    colours.Start = QGuiApplication::palette();
    colours.StartFromDesktop = colours.FromDesktop;
    colours.Replaced = false;
}

bool ThemeCarriesScheme()
{
    const QString theme = qEnvironmentVariable("QT_QPA_PLATFORMTHEME").section(QLatin1Char(':'), 0, 0).toLower();
    if (!theme.isEmpty())
        return !QStringList{QStringLiteral("gtk3"),    QStringLiteral("gtk"),
                            QStringLiteral("gnome"),   QStringLiteral("xdgdesktopportal"),
                            QStringLiteral("flatpak"), QStringLiteral("snap"),
                            QStringLiteral("generic")}
                    .contains(theme);
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("kde")) || desktops.contains(QStringLiteral("lxqt"));
}

QPalette PaletteFor(const TAppearance &Appearance, const QPalette &Theme)
{
    if (Appearance.HighContrast)
        return HighContrastPalette(Appearance.Scheme == TAppearance::Dark);
    if (Appearance.Scheme == TAppearance::Dark && !IsDark(Theme))
        return DarkPalette(Appearance.Accent);
    return Theme;
}

void ApplyAppearance(const TAppearance &Appearance)
{
    if (ThemeCarriesScheme())
        return;
    TColours &colours = Colours();
    const QPalette wanted = PaletteFor(Appearance, colours.Start);
    const bool replace = wanted != colours.Start;
    if (!replace && !colours.Replaced)
        return;
    colours.Replaced = replace;
    colours.FromDesktop = replace || colours.StartFromDesktop;
    if (wanted != QGuiApplication::palette())
        QApplication::setPalette(wanted);
}

QPalette DarkPalette(const QColor &Accent)
{
    const QColor highlight = Accent.isValid() ? Accent : QColor(0x35, 0x84, 0xe4);
    const QColor highlighted = ContrastRatio(highlight, Qt::white) >= ContrastRatio(highlight, Qt::black)
                                   ? QColor(Qt::white)
                                   : QColor(Qt::black);
    QPalette palette = Scheme(QColor(0x24, 0x24, 0x24), QColor(0x3a, 0x3a, 0x3a), QColor(0x1e, 0x1e, 0x1e), Qt::white,
                              QColor(0x50, 0x50, 0x50), highlight, highlighted);
    palette.setColor(QPalette::Light, QColor(0x5e, 0x5e, 0x5e));
    palette.setColor(QPalette::Shadow, QColor(0x12, 0x12, 0x12));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    const QColor dimmed(0x91, 0x91, 0x91);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    return palette;
}

QPalette HighContrastPalette(bool Dark)
{
    const QColor back = Dark ? Qt::black : Qt::white;
    const QColor fore = Dark ? Qt::white : Qt::black;
    return Scheme(back, back, back, fore, fore, Dark ? QColor(0x99, 0xc1, 0xf1) : QColor(0x1a, 0x4f, 0xa0), back);
}

double ContrastRatio(const QColor &A, const QColor &B)
{
    const auto luminance = [](const QColor &Colour) {
        const auto linear = [](double Channel) {
            return Channel <= 0.04045 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(Colour.redF()) + 0.7152 * linear(Colour.greenF()) + 0.0722 * linear(Colour.blueF());
    };
    const double a = luminance(A);
    const double b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ControlPictureColor(QPalette::ColorRole Background)
{
    if (!Colours().FromDesktop)
        return QColor(0x00, 0x5A, 0xB4);
    const QPalette palette = QGuiApplication::palette();
    const QColor background = palette.color(Background);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (ContrastRatio(highlight, background) >= Legible)
        return highlight;
    return palette.color(Background == QPalette::Base ? QPalette::Text : QPalette::WindowText);
}

QColor ToQColor(TColor Color)
{
    if ((Color & clSystemColor) == clSystemColor) {
        const QPalette palette = QGuiApplication::palette();
        switch (Color) {
        case clWindow:
            return palette.color(QPalette::Base);
        case clWindowText:
            return palette.color(QPalette::Text);
        case clBtnText:
            return palette.color(QPalette::ButtonText);
        case clBtnFace:
        default:
            // The face of every window, as Qt's own windows and its message
            // boxes draw it, so that a form and its message box are one.
            return palette.color(QPalette::Window);
        }
    }
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

} // namespace Vcl
