#include "vcl/qt/Fonts.h"

#include "vcl/Controls.h"
#include "vcl/qt/Text.h"
#include "vcl/qt/Widgets.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fontconfig/fontconfig.h>

namespace Vcl {

// The library's control-character font, compiled in: one BDF per cell.
extern const unsigned char ControlFont13[], ControlFont16[], ControlFont20[], ControlFont26[], ControlFontScalable[];
extern const unsigned long ControlFont13Size, ControlFont16Size, ControlFont20Size, ControlFont26Size,
    ControlFontScalableSize;

namespace {

const QString ClassicFamily = QStringLiteral("MS Sans Serif");
// Our own names for what we register, so that nothing else on the system
// answers to them.
const QString CjkFamily = QStringLiteral("VCL Song");
const QString ControlFamily = QStringLiteral("VCL Controls");
// The same pictures as outlines, for where Qt scales what it draws.
const QString ScalableControlFamily = QStringLiteral("VCL Controls Scalable");
// A scalable Chinese font, named so that the substitute's Chinese can be
// condensed too: fontconfig's own choice may be a bitmap font.
const QString ScalableCjkFamily = QStringLiteral("WenQuanYi Micro Hei");

// A strike of the classic font: its cell height, and the height of its
// characters (a font height of -Character asks for it).
struct TStrike
{
    int Cell;
    int Character;
};
constexpr TStrike ClassicStrikes[] = {{13, 11}, {16, 13}, {20, 16}};
// A requested character height this far from a strike's still takes it.
constexpr int StrikeTolerance = 2;

// The Chinese bitmap files, and the classic cell each goes with: 12 pixel
// glyphs beside the 13 pixel cell, as the classic window draws them, and the
// nearest there are beside the larger cells.
struct TCjkStrike
{
    const char *File;
    int Cell;
};
constexpr TCjkStrike CjkStrikes[] = {{"wenquanyi_9pt.pcf", 13}, {"wenquanyi_11pt.pcf", 16}, {"wenquanyi_12pt.pcf", 20}};

// The classic font's width of the 52 letters A-Z a-z at a character height
// of 11 pixels; a substitute is condensed to it.
constexpr int ClassicAlphabetWidth = 323;
constexpr int ClassicAlphabetHeight = 11;
constexpr int NarrowestStretch = 50;
constexpr int WidestStretch = 200;

// The classic font's advance of each character from U+0020 to U+00FF at a
// character height of 11 pixels, as its 13 pixel strike draws them; the
// Chinese font beside it gives every wide character 12 pixels. The designed
// widths of a form are sums of these.
constexpr unsigned char ClassicAdvances[224] = {
    3,  3, 5, 7, 6, 8, 6,  2, 3, 3, 4, 6, 3, 3, 3, 5, 6, 6, 6, 6, 6, 6, 6, 6,  6, 6, 3, 3, 6, 6, 6, 6,
    11, 7, 7, 7, 8, 7, 6,  8, 8, 3, 5, 7, 6, 9, 8, 8, 7, 8, 8, 7, 7, 8, 7, 11, 7, 7, 7, 3, 5, 3, 6, 6,
    3,  6, 6, 6, 6, 6, 3,  6, 6, 2, 2, 6, 2, 8, 6, 6, 6, 6, 3, 5, 3, 6, 6, 8,  5, 5, 5, 4, 2, 4, 7, 3,
    3,  3, 3, 3, 3, 3, 3,  3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  3, 3, 3, 3, 3, 3, 3, 3,
    3,  3, 6, 6, 6, 6, 2,  6, 3, 9, 4, 6, 6, 3, 8, 6, 4, 6, 3, 3, 3, 6, 6, 3,  3, 3, 4, 6, 8, 8, 8, 6,
    7,  7, 7, 7, 7, 7, 10, 7, 7, 7, 7, 7, 3, 3, 3, 3, 8, 8, 8, 8, 8, 8, 8, 6,  8, 8, 8, 8, 8, 7, 7, 6,
    6,  6, 6, 6, 6, 6, 10, 6, 6, 6, 6, 6, 2, 4, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6,  6, 6, 6, 6, 6, 5, 6, 5,
};
constexpr int ClassicWideAdvance = 12;

struct TRegistry
{
    bool Latin = false;
    bool Cjk = false;
};

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

// Where the distribution installs the fonts; VCL_FONT_PATH, a colon
// separated list of folders, replaces it (the tests hide the fonts so).
QStringList FontFolders()
{
    if (const char *path = std::getenv("VCL_FONT_PATH"))
        return QString::fromLocal8Bit(path).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/share/fonts/X11/misc"),
            QStringLiteral("/usr/share/fonts/wenquanyi")};
}

QByteArray FindFont(const char *FileName)
{
    for (const QString &folder : FontFolders()) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(FileName);
        if (QFile::exists(path))
            return QFile::encodeName(path);
    }
    return {};
}

FcFontSet *ApplicationFontSet()
{
    FcFontSet *set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (!set) {
        // The application set exists once a font was added to it.
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>("/nonexistent"));
        set = FcConfigGetFonts(nullptr, FcSetApplication);
    }
    return set;
}

// The fontconfig description of the font in File: the one fontconfig keeps
// for it where it knows the file (one pass over what FcInit loaded, with
// nothing to allocate), else a fresh one from the file. Null when File is
// not a font.
FcPattern *Describe(const QByteArray &File)
{
    const auto *file = reinterpret_cast<const FcChar8 *>(File.constData());
    if (const FcFontSet *known = FcConfigGetFonts(nullptr, FcSetSystem)) {
        for (int i = 0; i < known->nfont; ++i) {
            FcChar8 *path = nullptr;
            if (FcPatternGetString(known->fonts[i], FC_FILE, 0, &path) == FcResultMatch && FcStrCmp(path, file) == 0)
                return FcPatternDuplicate(known->fonts[i]);
        }
    }
    int count = 0;
    return FcFreeTypeQuery(file, 0, nullptr, &count);
}

// Gives the application set a copy of Font, which it keeps until the program
// ends, under Family (empty: its own), announced at PixelSize alone: Qt
// reads a single pixel size per font, and a bitmap font so announced draws
// with its strike nearest to it.
bool KeepInApplicationSet(const FcPattern *Font, const QString &Family, double PixelSize)
{
    FcFontSet *set = ApplicationFontSet();
    FcPattern *pattern = set && Font ? FcPatternDuplicate(Font) : nullptr;
    if (!pattern)
        return false;
    if (!Family.isEmpty()) {
        FcPatternDel(pattern, FC_FAMILY);
        FcPatternDel(pattern, FC_FAMILYLANG);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(Family.toUtf8().constData()));
    }
    FcPatternDel(pattern, FC_PIXEL_SIZE);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, PixelSize);
    if (!FcFontSetAdd(set, pattern)) {
        FcPatternDestroy(pattern);
        return false;
    }
    return true;
}

bool AddFont(const QByteArray &File, const QString &Family, double PixelSize)
{
    FcPattern *font = File.isEmpty() ? nullptr : Describe(File);
    const bool added = KeepInApplicationSet(font, Family, PixelSize);
    if (font)
        FcPatternDestroy(font);
    return added;
}

void RegisterLatin()
{
    const QByteArray file = FindFont("ms_sans_serif.ttf");
    FcPattern *font = file.isEmpty() ? nullptr : Describe(file);
    if (!font)
        return;
    bool all = true;
    for (const TStrike &strike : ClassicStrikes)
        all = KeepInApplicationSet(font, {}, strike.Cell) && all;
    FcPatternDestroy(font);
    Registry().Latin = all;
}

void RegisterCjk()
{
    bool all = true;
    for (const TCjkStrike &strike : CjkStrikes)
        all = AddFont(FindFont(strike.File), CjkFamily, strike.Cell) && all;
    Registry().Cjk = all;
}

// Stands in for the classic font where it is missing or has no strike near
// the size asked for: the system's scalable sans serif, by its own name
// (Qt's generic alias would put the next family of the list first). Looked
// for the first time it is needed.
const QString &Substitute()
{
    static const QString substitute = [] {
        QString family = QStringLiteral("Sans Serif");
        FcPattern *request = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "sans-serif", FC_SCALABLE, FcTypeBool,
                                            FcTrue, static_cast<char *>(nullptr));
        if (!request)
            return family;
        FcConfigSubstitute(nullptr, request, FcMatchPattern);
        FcDefaultSubstitute(request);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, request, &result);
        FcChar8 *name = nullptr;
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            family = QString::fromUtf8(reinterpret_cast<const char *>(name));
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(request);
        return family;
    }();
    return substitute;
}

// The control font's files: one bitmap strike per cell, and the outlines.
struct TControlFile
{
    int Cell; // 0: the outlines
    const unsigned char *Data;
    unsigned long Size;
    bool Wanted = false;
    bool Registered = false;
};

std::array<TControlFile, 5> &ControlFiles()
{
    static std::array<TControlFile, 5> files{{{13, ControlFont13, ControlFont13Size},
                                              {16, ControlFont16, ControlFont16Size},
                                              {20, ControlFont20, ControlFont20Size},
                                              {26, ControlFont26, ControlFont26Size},
                                              {0, ControlFontScalable, ControlFontScalableSize}}};
    return files;
}

bool PicturesShown = false;

void RegisterWantedControlFonts()
{
    for (TControlFile &file : ControlFiles()) {
        if (!file.Wanted || file.Registered)
            continue;
        file.Registered = true;
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(file.Data), qsizetype(file.Size)));
    }
}

// Notes that a font uses the control font's file for Cell (0: the outlines;
// -1: every bitmap strike, among which Qt picks the nearest to a scalable
// font's size). Qt reads each file it is given, and a window at one
// resolution needs one of them, only once it shows a control character:
// until then the file waits, and Qt's font cache, cleared when it comes,
// resolves the fonts made before again.
void WantControlFont(int Cell)
{
    for (TControlFile &file : ControlFiles())
        if (Cell < 0 ? file.Cell > 0 : file.Cell == Cell)
            file.Wanted = true;
    if (PicturesShown)
        RegisterWantedControlFonts();
}

// Runs as the toolkit starts, before anything reads its font database.
void RegisterFonts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (!FcInit())
        return;
    RegisterLatin();
    RegisterCjk();
}

const TStrike *StrikeFor(int Height)
{
    // A positive height names the cell, a negative one the characters.
    const TStrike *nearest = nullptr;
    int distance = StrikeTolerance + 1;
    for (const TStrike &strike : ClassicStrikes) {
        const int d = Height > 0 ? std::abs(strike.Cell - Height) : std::abs(strike.Character + Height);
        if (d < distance) {
            distance = d;
            nearest = &strike;
        }
    }
    return Height > 0 && distance != 0 ? nullptr : nearest;
}

void ApplyStyle(QFont &Font, const TFont &Source)
{
    const TFontStyles style = Source.GetStyle();
    Font.setBold(style.Contains(fsBold));
    Font.setItalic(style.Contains(fsItalic));
    Font.setUnderline(style.Contains(fsUnderline));
    Font.setStrikeOut(style.Contains(fsStrikeOut));
}

// The stretch that condenses Font to the classic font's widths.
int ClassicStretch(const QFont &Font, int CharacterHeight)
{
    const int width = AlphabetWidth(QFontMetrics(Font));
    const int classic = MulDiv(ClassicAlphabetWidth, CharacterHeight, ClassicAlphabetHeight);
    if (width <= classic || width <= 0)
        return 100;
    return std::max(NarrowestStretch, classic * 100 / width);
}

// Characters that East Asian fonts draw a full cell wide: Hangul Jamo, the
// CJK blocks, Hangul syllables, compatibility ideographs and forms, and the
// full-width forms.
bool IsWide(char32_t Code)
{
    return (Code >= 0x1100 && Code <= 0x115F) || (Code >= 0x2E80 && Code <= 0xA4CF) ||
           (Code >= 0xAC00 && Code <= 0xD7A3) || (Code >= 0xF900 && Code <= 0xFAFF) ||
           (Code >= 0xFE30 && Code <= 0xFE4F) || (Code >= 0xFF00 && Code <= 0xFF60) ||
           (Code >= 0xFFE0 && Code <= 0xFFE6) || (Code >= 0x20000 && Code <= 0x3FFFD);
}

// The width that the classic fonts give the characters of Text that they
// have, at a character height of 11 pixels, and the text of the others,
// which a substitute draws at its own width either way.
struct TClassicMeasure
{
    int Width = 0;
    QString Others;
};

TClassicMeasure MeasureClassic(const QString &Text)
{
    TClassicMeasure measure;
    for (const char32_t code : Text.toUcs4()) {
        if (code >= 0x20 && code <= 0xFF)
            measure.Width += ClassicAdvances[code - 0x20];
        else if (IsWide(code))
            measure.Width += ClassicWideAdvance;
        else
            measure.Others += QString::fromUcs4(&code, 1);
    }
    return measure;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(RegisterFonts)

int AlphabetWidth(const QFontMetrics &Metrics)
{
    return Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
}

bool ClassicLatinFontInstalled()
{
    return Registry().Latin;
}

bool ClassicCjkFontInstalled()
{
    return Registry().Cjk;
}

QString MissingFontsNote()
{
    QStringList packages;
    if (!ClassicLatinFontInstalled())
        packages << QStringLiteral("fonts-wine (MS Sans Serif)");
    if (!ClassicCjkFontInstalled())
        packages << QStringLiteral("xfonts-wqy (WenQuanYi Bitmap Song)");
    if (packages.isEmpty())
        return {};
    return QStringLiteral("for the classic look install %1; drawing substitute fonts, condensed to the designed "
                          "widths")
        .arg(packages.join(QStringLiteral(" and ")));
}

QFont ToQFont(const TFont &Font)
{
    const QString name = ToUnicode(Font.GetName());
    const bool classic = name.compare(ClassicFamily, Qt::CaseInsensitive) == 0;
    const int height = Font.GetHeight() != 0 ? Font.GetHeight() : -ClassicAlphabetHeight;
    QFont font;
    // A bitmap strike cannot be drawn scaled: where Qt scales what it draws
    // (a Wayland output's own scale), only scalable fonts stay whole.
    const bool unscaled = ScreenDevicePixelRatio() == 1.0;
    if (const TStrike *strike = classic && unscaled && ClassicLatinFontInstalled() ? StrikeFor(height) : nullptr) {
        // The control font before the Chinese one, which has glyphs of its
        // own in the private-use area.
        QStringList families{ClassicFamily, ControlFamily};
        if (ClassicCjkFontInstalled())
            families << CjkFamily;
        font.setFamilies(families);
        font.setPixelSize(strike->Cell);
        WantControlFont(strike->Cell);
        ApplyStyle(font, Font);
        return font;
    }
    font.setFamilies(
        {classic ? Substitute() : name, unscaled ? ControlFamily : ScalableControlFamily, ScalableCjkFamily});
    WantControlFont(unscaled ? -1 : 0);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, std::abs(height)));
    ApplyStyle(font, Font);
    if (classic)
        font.setStretch(ClassicStretch(font, height < 0 ? -height : MulDiv(height, 11, 13)));
    return font;
}

void ControlPicturesShown()
{
    if (PicturesShown)
        return;
    PicturesShown = true;
    RegisterWantedControlFonts();
}

QFont DialogFont()
{
    TFont font;
    font.SetHeight(MulDiv(font.GetHeight(), ScreenPixelsPerInch(), 96));
    return ToQFont(font);
}

QFont FittedToClassicWidth(QFont Font, const QString &Text)
{
    // The classic font is its own measure; the substitute is looked up
    // only where a font might be it.
    const QString family = Font.families().value(0);
    if (family == ClassicFamily || family != Substitute() || Font.pixelSize() <= 0)
        return Font;
    const TClassicMeasure classic = MeasureClassic(Text);
    if (classic.Width == 0)
        return Font;
    Font.setStretch(100);
    const QFontMetrics natural(Font);
    const int others = natural.horizontalAdvance(classic.Others);
    const int target = MulDiv(classic.Width, Font.pixelSize(), ClassicAlphabetHeight) + others;
    const int width = natural.horizontalAdvance(Text);
    if (width <= 0)
        return Font;
    Font.setStretch(std::clamp(MulDiv(target, 100, width), NarrowestStretch, WidestStretch));
    // The toolkit rounds each glyph's advance: a step or two brings the
    // text to the designed width, or just inside it.
    const auto drawnAt = [&](int Stretch) {
        QFont font = Font;
        font.setStretch(Stretch);
        return QFontMetrics(font).horizontalAdvance(Text);
    };
    int stretch = Font.stretch();
    for (int tries = 0; tries < 3 && stretch > NarrowestStretch && drawnAt(stretch) > target; ++tries)
        --stretch;
    for (int tries = 0; tries < 3 && stretch < WidestStretch && drawnAt(stretch + 1) <= target; ++tries)
        ++stretch;
    Font.setStretch(stretch);
    return Font;
}

QFont CondensedToFit(QFont Font, const QString &Text, int Width)
{
    const int natural = QFontMetrics(Font).horizontalAdvance(Text);
    if (natural <= Width || natural <= 0 || Width <= 0)
        return Font;
    const int stretch = Font.stretch() > 0 ? Font.stretch() : 100;
    Font.setStretch(std::max(NarrowestStretch, stretch * Width / natural));
    // Rounding inside the toolkit may leave a pixel or two over; a font
    // that cannot be condensed (a bitmap font) stays as it is.
    for (int tries = 0; tries < 3 && Font.stretch() > NarrowestStretch; ++tries) {
        if (QFontMetrics(Font).horizontalAdvance(Text) <= Width)
            break;
        Font.setStretch(Font.stretch() - 1);
    }
    return Font;
}

} // namespace Vcl
