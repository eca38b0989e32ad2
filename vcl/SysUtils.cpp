/*
 * Stores string bytes as given, without checking them against the code page, and builds number
 * formatting, scaled division and name comparison beside them. The double-byte test looks the code
 * page's name up in a fixed list through SameText, so it shares that function's ASCII-only case
 * rule.
 */
#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Null becomes an empty string here, since std::string must not be built from a null pointer.
AnsiString::AnsiString(const char *Text) : FBytes(Text ? Text : "") {}

AnsiString::AnsiString(const char *Data, std::size_t Size) : FBytes(Data, Size) {}

AnsiString::AnsiString(std::string Bytes) : FBytes(std::move(Bytes)) {}

AnsiString &AnsiString::operator+=(const AnsiString &Other)
{
    FBytes += Other.FBytes;
    return *this;
}

AnsiString &AnsiString::operator+=(char Character)
{
    FBytes += Character;
    return *this;
}

AnsiString operator+(AnsiString Left, const AnsiString &Right)
{
    Left += Right;
    return Left;
}

AnsiString IntToStr(int Value)
{
    return AnsiString(std::to_string(Value));
}

AnsiString IntToStr(long long Value)
{
    return AnsiString(std::to_string(Value));
}

bool SameText(const AnsiString &Left, const AnsiString &Right)
{
    // Folds only A to Z, whatever the locale, so bytes above 0x7F must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(Left.Bytes().begin(), Left.Bytes().end(), Right.Bytes().begin(), Right.Bytes().end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

#ifndef _WIN32
int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(Number) * Numerator;
    // Widened before the sign change, because negating the lowest int would overflow.
    const std::int64_t divisor = std::int64_t(Denominator) < 0 ? -std::int64_t(Denominator) : Denominator;
    // Rounds the magnitude and restores the sign afterwards: -7 * 1 / 2 gives (7 + 1) / 2 = 4,
    // hence -4.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    const std::int64_t result = (product < 0) != (Denominator < 0) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}
#endif

bool AnsiCodePageIsDoubleByte()
{
    static const char *const doubleByte[] = {"GBK",       "GB2312", "GB18030", "BIG5",  "BIG5-HKSCS", "SJIS",
                                             "SHIFT_JIS", "CP932",  "CP936",   "CP949", "CP950",      "EUC-KR",
                                             "EUC-JP",    "EUC-CN", "EUC-TW",  "UHC",   "JOHAB"};
    const char *page = AnsiCodePage();
    // A name spelled in a way the list lacks counts as not double-byte.
    for (const char *name : doubleByte)
        if (SameText(page, name))
            return true;
    return false;
}
