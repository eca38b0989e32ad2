#include "vcl/qt/SpokenText.h"

#include "vcl/qt/Text.h"

#include <algorithm>

namespace Vcl {
namespace {

// The ASCII names of the control characters, as a listener knows them; the
// blocks on the screen show their abbreviations.
const char *const ControlNames[32] = {"null",
                                      "start of heading",
                                      "start of text",
                                      "end of text",
                                      "end of transmission",
                                      "enquiry",
                                      "acknowledge",
                                      "bell",
                                      "backspace",
                                      "tab",
                                      "line feed",
                                      "vertical tab",
                                      "form feed",
                                      "carriage return",
                                      "shift out",
                                      "shift in",
                                      "data link escape",
                                      "device control one",
                                      "device control two",
                                      "device control three",
                                      "device control four",
                                      "negative acknowledge",
                                      "synchronous idle",
                                      "end of transmission block",
                                      "cancel",
                                      "end of medium",
                                      "substitute",
                                      "escape",
                                      "file separator",
                                      "group separator",
                                      "record separator",
                                      "unit separator"};

QLatin1StringView ControlName(QChar Picture)
{
    const char16_t code = char16_t(Picture.unicode() - ControlPictureBase);
    return QLatin1StringView(code == 0x7F ? "delete" : ControlNames[code]);
}

} // namespace

TSpokenText::TSpokenText(const QString &Shown)
{
    FText.reserve(Shown.size());
    FStarts.reserve(std::size_t(Shown.size()));
    FEnds.reserve(std::size_t(Shown.size()));
    bool afterName = false;
    for (const QChar c : Shown) {
        const bool picture = IsControlPicture(c);
        if ((picture || afterName) && !c.isSpace() && !FText.isEmpty() && !FText.back().isSpace())
            FText += QLatin1Char(' ');
        FStarts.push_back(Length());
        if (picture)
            FText += ControlName(c);
        else
            FText += c == QChar::LineSeparator ? QChar(u'\n') : c;
        FEnds.push_back(Length());
        afterName = picture;
    }
}

int TSpokenText::SpokenOffset(int Shown) const
{
    if (Shown < 0)
        return 0;
    return Shown < ShownLength() ? FStarts[std::size_t(Shown)] : Length();
}

int TSpokenText::ShownOffset(int Offset) const
{
    // The first shown character that ends after Offset.
    const auto after = std::upper_bound(FEnds.begin(), FEnds.end(), std::max(0, Offset));
    return int(after - FEnds.begin());
}

std::pair<int, int> TSpokenText::CharacterAt(int Offset) const
{
    if (Offset < 0 || Offset >= Length())
        return {-1, -1};
    const int shown = ShownOffset(Offset);
    const int start = FStarts[std::size_t(shown)];
    if (Offset < start)
        return {Offset, Offset + 1}; // a blank that sets off a name
    return {start, FEnds[std::size_t(shown)]};
}

QString SpokenText(const QString &Shown)
{
    return TSpokenText(Shown).Text();
}

} // namespace Vcl
