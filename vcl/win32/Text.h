#pragma once

// Between the library's UTF-8 and ANSI texts and Windows' UTF-16.
// Library-internal.

#include <string>

namespace Vcl {

// UTF-8 (or, with Ansi, the ANSI code page) as UTF-16; what is not valid
// there becomes U+FFFD.
std::wstring Wide(const std::string &Utf8);
std::wstring WideFromAnsi(const std::string &Bytes);

// UTF-16 as UTF-8, or in the ANSI code page with '?' for what it cannot
// hold.
std::string Utf8(const std::wstring &Text);
std::string AnsiFromWide(const std::wstring &Text);

} // namespace Vcl
