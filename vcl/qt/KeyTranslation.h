#pragma once

// From Qt's key events to the library's Characters. Library-internal.

#include <QString>
#include <Qt>
#include <string>

class QKeyEvent;

namespace Vcl {

// The Characters (bytes in the ANSI code page) that one key event delivers,
// in order. Tab and Shift+Tab move the focus, Alt combinations, Delete and
// keys without text give nothing; Ctrl+letter gives its code 1..26.
std::string TranslateKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text);
std::string TranslateKey(const QKeyEvent &Event);

// The Characters that an input method's committed text delivers.
std::string TranslateCommit(const QString &CommitString);

} // namespace Vcl
