/*
 * Converts between the library's byte strings and Qt's text by way of UTF-8, and swaps control
 * characters for pictures and back. Text shown in the private-use pictures is undone by
 * WithoutControlPictures, while a copy for the clipboard gets the standard pictures instead. Each
 * swap puts one UTF-16 unit in place of one, so lengths and positions stay valid across it.
 */
#include "vcl/qt/Text.h"

#include "vcl/qt/Fonts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Vcl {

QString ToUnicode(const AnsiString &Text)
{
    return QString::fromStdString(AnsiToUtf8(Text));
}

AnsiString FromUnicode(const QString &Text)
{
    return Utf8ToAnsi(Text.toStdString());
}

QString FromUtf8(const std::string &Text)
{
    return QString::fromStdString(Text);
}

QString WithControlPictures(QString Text, TTabs Tabs)
{
    bool pictures = false;
    for (QChar &c : Text) {
        const char16_t code = c.unicode();
        if (code == u'\t' && Tabs == TTabs::Keep)
            continue;
        // ESC (0x1B) becomes U+F71B and DEL (0x7F) becomes U+F77F.
        if (code < 0x20 || code == 0x7F) {
            c = QChar(char16_t(ControlPictureBase + code));
            pictures = true;
        }
    }
    if (pictures)
        ControlPicturesShown();
    return Text;
}

QString WithoutControlPictures(QString Text)
{
    for (QChar &c : Text)
        if (IsControlPicture(c))
            c = QChar(char16_t(c.unicode() - ControlPictureBase));
    return Text;
}

QList<TTextRun> ControlPictureRuns(const QString &Text)
{
    QList<TTextRun> runs;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!IsControlPicture(Text.at(i)))
            continue;
        // A picture right behind the last run lengthens it: pictures at 2, 3 and 7 give {2, 2} and
        // {7, 1}.
        if (!runs.isEmpty() && runs.last().Start + runs.last().Length == i)
            ++runs.last().Length;
        else
            runs.append({i, 1});
    }
    return runs;
}

QString WithStandardPictures(QString Text)
{
    for (QChar &c : Text) {
        if (!IsControlPicture(c))
            continue;
        const char16_t code = char16_t(c.unicode() - ControlPictureBase);
        // DEL's standard picture is not at U+2400 + code, which would give the unrelated U+247F.
        c = QChar(char16_t(code == 0x7F ? 0x2421 : 0x2400 + code));
    }
    return Text;
}

void CopyShownText(const QString &Text)
{
    QGuiApplication::clipboard()->setText(WithStandardPictures(Text));
}

bool IsControlPicture(QChar Character)
{
    const char16_t code = Character.unicode();
    return (code >= ControlPictureBase && code < ControlPictureBase + 0x20) || code == ControlPictureBase + 0x7F;
}

} // namespace Vcl
