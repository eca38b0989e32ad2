#pragma once

// Between the library's byte strings and Qt's text. Library-internal: the
// programs never include it.

#include "vcl/SysUtils.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace Vcl {

// Decodes bytes in the ANSI code page; a byte that is not valid there shows
// as U+FFFD.
QString ToUnicode(const AnsiString &Text);

// Encodes in the ANSI code page; a character it cannot hold becomes '?', as
// the classic conversion does.
AnsiString FromUnicode(const QString &Text);

// Text from a form description, which is UTF-8 whatever the locale.
QString FromUtf8(const std::string &Text);

enum class TTabs { Picture, Keep };

// Control characters (C0 and DEL) shown as pictures, so that a user sees
// exactly what a reader sent: U+F700 + code, a private-use character that
// nobody types and that the library's control font draws as the
// character's name (CR, LF, ESC...) on a solid block.
constexpr char16_t ControlPictureBase = 0xF700;
QString WithControlPictures(QString Text, TTabs Tabs = TTabs::Picture);
QString WithoutControlPictures(QString Text);
bool IsControlPicture(QChar Character);
// Text as it leaves the program: with the standard Unicode control pictures
// (U+2400 + code), which other programs' fonts draw, for our private-use
// ones.
QString WithStandardPictures(QString Text);
// Puts shown text on the clipboard, once, as it leaves the program.
void CopyShownText(const QString &Text);

// The runs of control pictures in Text, as start and length.
struct TTextRun
{
    qsizetype Start;
    qsizetype Length;
};
QList<TTextRun> ControlPictureRuns(const QString &Text);

} // namespace Vcl
