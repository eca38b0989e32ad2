/*
 * Converts text between UTF-8, the system's ANSI code page and UTF-16. Every conversion passes
 * through UTF-16: ANSI to UTF-8, the way back and lower-casing each widen first and narrow last.
 * Two helpers do the work, calling Windows once to measure and again to fill a buffer of exactly
 * that size.
 */
#include "vcl/SysUtils.h"
#include "vcl/win32/Text.h"

#include <climits>
#include <string>
#include <windows.h>

// The ANSI code page on Windows: the system's, converted by Windows itself.

namespace Vcl {

namespace {

int Length(std::size_t Size)
{
    // Windows takes lengths as int; a larger size would wrap, and -1 would mean a zero-terminated
    // text.
    if (Size > std::size_t(INT_MAX))
        throw Exception("A text of " + IntToStr(static_cast<long long>(Size)) + " bytes is too long to convert");
    return int(Size);
}

std::wstring Widen(const std::string &Text, UINT CodePage)
{
    // Windows treats a length of zero as an error, so empty text is answered here.
    if (Text.empty())
        return {};
    const int size = Length(Text.size());
    const int length = MultiByteToWideChar(CodePage, 0, Text.data(), size, nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CodePage, 0, Text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring &Text, UINT CodePage)
{
    if (Text.empty())
        return {};
    const int size = Length(Text.size());
    // UTF-8 takes no replacement character of its own: it holds everything.
    const char *replacement = CodePage == CP_UTF8 ? nullptr : "?";
    const int length = WideCharToMultiByte(CodePage, 0, Text.data(), size, nullptr, 0, replacement, nullptr);
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CodePage, 0, Text.data(), size, narrow.data(), length, replacement, nullptr);
    return narrow;
}

} // namespace

std::wstring Wide(const std::string &Utf8)
{
    return Widen(Utf8, CP_UTF8);
}

std::wstring WideFromAnsi(const std::string &Bytes)
{
    return Widen(Bytes, CP_ACP);
}

std::string Utf8(const std::wstring &Text)
{
    return Narrow(Text, CP_UTF8);
}

std::string AnsiFromWide(const std::wstring &Text)
{
    return Narrow(Text, CP_ACP);
}

} // namespace Vcl

const char *AnsiCodePage()
{
    // Static, so that the pointer returned stays valid; code page 1252 gives "CP1252".
    static const std::string name = "CP" + std::to_string(GetACP());
    return name.c_str();
}

std::string AnsiToUtf8(const AnsiString &Text)
{
    return Vcl::Utf8(Vcl::WideFromAnsi(Text.Bytes()));
}

AnsiString Utf8ToAnsi(const std::string &Text)
{
    return AnsiString(Vcl::AnsiFromWide(Vcl::Wide(Text)));
}

std::string LowerCaseUtf8(const std::string &Text)
{
    std::wstring wide = Vcl::Wide(Text);
    // Lower-cases in place, unit for unit, so the length stays the same.
    if (!wide.empty())
        CharLowerBuffW(wide.data(), DWORD(wide.size()));
    return Vcl::Utf8(wide);
}
