#pragma once

// Strings, numbers and failures as the classic library knows them.

#include <cstddef>
#include <exception>
#include <string>

// A growable byte string in the ANSI code page (see AnsiCodePage()).
class AnsiString
{
public:
    AnsiString() = default;
    AnsiString(const char *Text);
    AnsiString(const char *Data, std::size_t Size);
    explicit AnsiString(std::string Bytes);

    std::size_t Length() const { return FBytes.size(); }
    bool IsEmpty() const { return FBytes.empty(); }
    const char *c_str() const { return FBytes.c_str(); }
    const std::string &Bytes() const { return FBytes; }

    AnsiString &operator+=(const AnsiString &Other);
    AnsiString &operator+=(char Character);

    friend AnsiString operator+(AnsiString Left, const AnsiString &Right);
    friend bool operator==(const AnsiString &, const AnsiString &) = default;

private:
    std::string FBytes;
};

// The decimal form of Value: no leading zeros, blanks or separators.
AnsiString IntToStr(int Value);
AnsiString IntToStr(long long Value);

// True when the two strings are equal with ASCII letter case ignored, as
// names in form descriptions are compared.
bool SameText(const AnsiString &Left, const AnsiString &Right);

// Rounds Number * Numerator / Denominator to the nearest integer, halves away
// from zero, without overflow; -1 when Denominator is 0 or the result does
// not fit, as the classic one. On Windows it is that one, the system's own.
#ifdef _WIN32
extern "C" __declspec(dllimport) int __stdcall MulDiv(int Number, int Numerator, int Denominator);
#else
int MulDiv(int Number, int Numerator, int Denominator);
#endif

// The name of the ANSI code page: on Linux the locale's character set, or
// UTF-8 when the locale names ASCII or nothing; on Windows the system's
// (CP936 for 936). Fixed at the first call.
const char *AnsiCodePage();

// Text in the ANSI code page as UTF-8; a byte that is not valid there
// becomes U+FFFD. Under a UTF-8 code page the bytes come back as they are,
// and whoever decodes them shows what is not valid UTF-8 as U+FFFD.
std::string AnsiToUtf8(const AnsiString &Text);

// UTF-8 text in the ANSI code page; a character that it cannot hold becomes
// '?', as the classic conversion does.
AnsiString Utf8ToAnsi(const std::string &Text);

// UTF-8 text with its letters in lower case, as the platform knows them.
std::string LowerCaseUtf8(const std::string &Text);

// True when the ANSI code page encodes some characters in two bytes (GBK,
// Big5, Shift-JIS, EUC-KR and the like); never for UTF-8.
bool AnsiCodePageIsDoubleByte();

// The failures that the library raises.
class Exception : public std::exception
{
public:
    explicit Exception(const AnsiString &Msg) : Message(Msg) {}
    const char *what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};
