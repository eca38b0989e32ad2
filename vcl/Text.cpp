#include "vcl/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <strings.h>

namespace Vcl {
namespace {

bool CodePageIsUtf8()
{
    static const bool utf8 = strcasecmp(AnsiCodePage(), "UTF-8") == 0 || strcasecmp(AnsiCodePage(), "UTF8") == 0;
    return utf8;
}

// The length of the UTF-8 sequence that starts with Lead (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char Lead)
{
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
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            std::fprintf(stderr, "vcl: no conversion from %s to %s (%s); text is passed as UTF-8\n", From, To,
                         std::strerror(errno));
    }
    ~TConverter()
    {
        if (Valid())
            iconv_close(FHandle);
    }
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
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, std::size_t(out - buffer));
            if (result != std::size_t(-1) || errno == E2BIG)
                continue;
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

QString ToUnicode(const AnsiString &Text)
{
    if (CodePageIsUtf8() || !Decoder().Valid())
        return QString::fromUtf8(Text.Bytes());
    return QString::fromStdString(Decoder().Convert(Text.Bytes(), "\xEF\xBF\xBD", [](unsigned char) { return 1; }));
}

AnsiString FromUnicode(const QString &Text)
{
    const QByteArray utf8 = Text.toUtf8();
    if (CodePageIsUtf8() || !Encoder().Valid())
        return AnsiString(utf8.constData(), std::size_t(utf8.size()));
    return AnsiString(Encoder().Convert(utf8.toStdString(), "?", Utf8SequenceLength));
}

QString FromUtf8(const std::string &Text)
{
    return QString::fromStdString(Text);
}

QString WithControlPictures(QString Text, TTabs Tabs)
{
    for (QChar &c : Text) {
        const char16_t code = c.unicode();
        if (code == u'\t' && Tabs == TTabs::Keep)
            continue;
        if (code < 0x20)
            c = QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return Text;
}

QString WithoutControlPictures(QString Text)
{
    for (QChar &c : Text) {
        const char16_t code = c.unicode();
        if (code >= 0x2400 && code < 0x2420)
            c = QChar(char16_t(code - 0x2400));
        else if (code == 0x2421)
            c = QChar(char16_t(0x7F));
    }
    return Text;
}

} // namespace Vcl
