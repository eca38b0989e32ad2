#pragma once

// Between the library's byte strings and Qt's text. Library-internal: the
// programs never include it.

#include "vcl/SysUtils.h"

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

// Control characters (C0 and DEL) drawn as their Unicode control pictures,
// so that a user sees exactly what a reader sent.
QString WithControlPictures(QString Text, TTabs Tabs = TTabs::Picture);
QString WithoutControlPictures(QString Text);

} // namespace Vcl
