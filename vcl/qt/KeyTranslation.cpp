#include "vcl/qt/KeyTranslation.h"

#include "vcl/qt/Text.h"

#include <QKeyEvent>

namespace Vcl {

std::string TranslateKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab || Key == Qt::Key_Delete)
        return {};
    if (Modifiers & Qt::AltModifier)
        return {};
    if (Text.isEmpty()) {
        // Some platforms give no text for Ctrl+letter; the classic platform
        // gives the letter's control code.
        if ((Modifiers & Qt::ControlModifier) && Key >= Qt::Key_A && Key <= Qt::Key_Z)
            return std::string(1, char(Key - Qt::Key_A + 1));
        return {};
    }
    return FromUnicode(Text).Bytes();
}

std::string TranslateKey(const QKeyEvent &Event)
{
    return TranslateKey(Event.key(), Event.modifiers(), Event.text());
}

std::string TranslateCommit(const QString &CommitString)
{
    return FromUnicode(CommitString).Bytes();
}

} // namespace Vcl
