/*
 * Builds the spoken text in one pass, recording where each shown character's words start and end.
 * Both lists hold one ascending entry per shown character, so one direction is a plain index and
 * the other a binary search.
 */
#include "vcl/qt/SpokenText.h"

#include "vcl/ControlNames.h"

#include "vcl/qt/Text.h"

#include <algorithm>

namespace Vcl {
namespace {

QLatin1StringView ControlNameOf(QChar Picture)
{
    return QLatin1StringView(ControlName(unsigned(Picture.unicode() - ControlPictureBase)));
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
        // "A", the escape picture and "B" become "A escape B", with starts 0, 2, 9 and ends 1, 8,
        // 10. The blank is added before the start is recorded, so it belongs to no character;
        // existing white space is not doubled.
        if ((picture || afterName) && !c.isSpace() && !FText.isEmpty() && !FText.back().isSpace())
            FText += QLatin1Char(' ');
        FStarts.push_back(Length());
        if (picture)
            FText += ControlNameOf(c);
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
    // A valid index, since the last end equals Length().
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
