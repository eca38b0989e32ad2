#pragma once

// Text as a person hears it and a braille display shows it. Library-internal.

#include <QString>
#include <utility>
#include <vector>

namespace Vcl {

// A shown text (control characters as pictures) in words: every control
// picture becomes the full name of its control character ("escape",
// "carriage return"), set off from the text around it by blanks, and a line
// separator becomes a line break. Nothing of the private-use range remains.
// It also tells where each shown character lies in the words, so that
// offsets into the spoken text, which is what assistive technology reads
// and indexes, can be told from places on the screen and back.
class TSpokenText
{
public:
    explicit TSpokenText(const QString &Shown);

    const QString &Text() const { return FText; }
    int Length() const { return int(FText.size()); }
    int ShownLength() const { return int(FStarts.size()); }

    // The spoken offset at which shown character Shown begins; past the
    // last, the spoken text's length.
    int SpokenOffset(int Shown) const;
    // The shown character that spoken Offset belongs to: the one whose
    // words hold it, or the one after a blank that sets off a name; past
    // the last, the shown length.
    int ShownOffset(int Offset) const;
    // The spoken unit that holds Offset: a shown character's words, or a
    // blank set off between them; -1, -1 outside the text.
    std::pair<int, int> CharacterAt(int Offset) const;

private:
    QString FText;
    std::vector<int> FStarts;
    std::vector<int> FEnds;
};

QString SpokenText(const QString &Shown);

} // namespace Vcl
