/*
 * Converts text between the locale's character set and UTF-8 with iconv. The code page is detected
 * once, at the first use of AnsiCodePage, and each direction keeps one converter, made when first
 * needed. When the code page is UTF-8, or iconv has no conversion for it, the bytes pass through
 * unchanged.
 */
#include "vcl/SysUtils.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <strings.h>

// The ANSI code page on Linux: the locale's character set, converted with
// iconv.

namespace {

std::string DetectCodePage()
{
    // A program starts in the "C" locale; this takes the character set from the environment, so
    // that nl_langinfo reports the user's.
    setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    const std::string_view name = codeset ? codeset : "";
    // Plain ASCII is what the "C" locale reports. UTF-8 contains it, so nothing is lost by taking
    // the wider set.
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
        return "UTF-8";
    return std::string(name);
}

bool CodePageIsUtf8()
{
    static const bool utf8 = strcasecmp(AnsiCodePage(), "UTF-8") == 0 || strcasecmp(AnsiCodePage(), "UTF8") == 0;
    return utf8;
}

// The length of the UTF-8 sequence that starts with Lead (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char Lead)
{
    // The lead byte alone decides: 0xE2 gives 3. Continuation bytes, 0x80 to 0xBF, fall through to
    // 1.
    if (Lead >= 0xF0)
        return 4;
    if (Lead >= 0xE0)
        return 3;
    if (Lead >= 0xC0)
        return 2;
    return 1;
}

class TConverter
{
public:
    TConverter(const char *To, const char *From) : FHandle(iconv_open(To, From))
    {
        // iconv_open reports failure with -1, not null.
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            std::fprintf(stderr, "vcl: no conversion from %s to %s (%s); text is passed as UTF-8\n", From, To,
                         std::strerror(errno));
    }
    ~TConverter()
    {
        if (Valid())
            iconv_close(FHandle);
    }
    // A copy would close the same handle a second time.
    TConverter(const TConverter &) = delete;
    TConverter &operator=(const TConverter &) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts Input; at a sequence that cannot be converted, appends
    // Replacement and skips SkipLength(first byte) bytes of input.
    template <class TSkip> std::string Convert(const std::string &Input, const char *Replacement, TSkip SkipLength)
    {
        std::string output;
        output.reserve(Input.size() * 2 + 8);
        char *in = const_cast<char *>(Input.data());
        std::size_t inLeft = Input.size();
        char buffer[4096];
        // Brings the handle back to its initial state, as it is used again for one text after
        // another.
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, std::size_t(out - buffer));
            // iconv has moved in and inLeft past what it converted. E2BIG only means that the
            // buffer was full; its contents are already appended, so the loop goes on.
            if (result != std::size_t(-1) || errno == E2BIG)
                continue;
            // The limit matters for a text cut off within a character: a lead byte of 0xE2 with
            // one byte left skips 1, not 3, and inLeft cannot wrap below zero.
            const std::size_t skip = std::min(inLeft, std::size_t(SkipLength(static_cast<unsigned char>(*in))));
            output += Replacement;
            in += skip;
            inLeft -= skip;
        }
        return output;
    }

private:
    iconv_t FHandle;
};

TConverter &Encoder()
{
    static TConverter converter(AnsiCodePage(), "UTF-8");
    return converter;
}

TConverter &Decoder()
{
    static TConverter converter("UTF-8", AnsiCodePage());
    return converter;
}

} // namespace

const char *AnsiCodePage()
{
    static const std::string name = DetectCodePage();
    return name.c_str();
}

std::string AnsiToUtf8(const AnsiString &Text)
{
    // The code page is tested first, so no converter is made for UTF-8.
    if (CodePageIsUtf8() || !Decoder().Valid())
        return Text.Bytes();
    return Decoder().Convert(Text.Bytes(), "\xEF\xBF\xBD", [](unsigned char) { return 1; });
}

AnsiString Utf8ToAnsi(const std::string &Text)
{
    if (CodePageIsUtf8() || !Encoder().Valid())
        return AnsiString(Text);
    // Skipping the whole sequence gives one question mark for each character the code page lacks,
    // not one for each of its bytes.
    return AnsiString(Encoder().Convert(Text, "?", Utf8SequenceLength));
}

std::string LowerCaseUtf8(const std::string &Text)
{
    // QString lowers letters beyond ASCII too, which a bytewise conversion would miss.
    return QString::fromStdString(Text).toLower().toStdString();
}
