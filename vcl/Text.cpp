/*
 * Converts between code page bytes and Qt strings, and swaps control characters for private-use
 * pictures and back. Under a UTF-8 code page, or when iconv offers no conversion, Qt's own UTF-8
 * functions do the work; otherwise the text passes through one of two long-lived converters, with
 * UTF-8 as the middle form. A clipboard hook, connected as the application starts, turns the
 * private pictures in copied text into standard ones.
 */
#include "vcl/Text.h"

#include "vcl/Fonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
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

// Owns one iconv descriptor, which the destructor closes; copying is barred because two owners
// would close it twice. Check Valid() before calling Convert.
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
        // Returns the descriptor to its initial state, as it is reused and an earlier text may
        // have left it in mid-state.
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, std::size_t(out - buffer));
            // A full buffer is no failure: in and inLeft have already advanced, so the next round
            // goes on from there. Other errors, a sequence cut off at the end included, fall
            // through to the replacement.
            if (result != std::size_t(-1) || errno == E2BIG)
                continue;
            // Capped at what is left, so that a cut-off sequence cannot carry the skip past the
            // end: a three-byte lead with two bytes left skips two.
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

// Opened at the first call, which FromUnicode makes only when the code page is not UTF-8.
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

// Text copied from a control leaves as the standard Unicode control pictures
// (U+2400 + code), which other programs' fonts draw, rather than as our
// private-use ones.
void TranslateCopiedPictures()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, application, [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        // Leaves alone what other programs put on the clipboard.
        if (!clipboard->ownsClipboard() || !data || !data->hasText())
            return;
        QString text = data->text();
        bool changed = false;
        for (QChar &c : text) {
            if (!IsControlPicture(c))
                continue;
            const char16_t code = char16_t(c.unicode() - ControlPictureBase);
            // DEL needs its own case, because its standard picture is U+2421 and not 0x2400 +
            // 0x7F; a tab, code 9, becomes U+2409.
            c = QChar(char16_t(code == 0x7F ? 0x2421 : 0x2400 + code));
            changed = true;
        }
        // Setting the text emits dataChanged again; that second pass finds no private pictures and
        // stops here.
        if (changed)
            clipboard->setText(text);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(TranslateCopiedPictures)

QString ToUnicode(const AnsiString &Text)
{
    if (CodePageIsUtf8() || !Decoder().Valid())
        return QString::fromUtf8(Text.Bytes());
    // Skips a single byte per failure, so decoding resumes at the very next one.
    return QString::fromStdString(Decoder().Convert(Text.Bytes(), "\xEF\xBF\xBD", [](unsigned char) { return 1; }));
}

AnsiString FromUnicode(const QString &Text)
{
    const QByteArray utf8 = Text.toUtf8();
    if (CodePageIsUtf8() || !Encoder().Valid())
        return AnsiString(utf8.constData(), std::size_t(utf8.size()));
    // Skips the whole UTF-8 sequence, so a three-byte character that the code page lacks gives one
    // '?' and not three.
    return AnsiString(Encoder().Convert(utf8.toStdString(), "?", Utf8SequenceLength));
}

QString FromUtf8(const std::string &Text)
{
    return QString::fromStdString(Text);
}

// Replaces one character by one, so length and offsets stay the same. Line breaks become pictures
// too; only tabs can be exempted.
QString WithControlPictures(QString Text, TTabs Tabs)
{
    bool pictures = false;
    for (QChar &c : Text) {
        const char16_t code = c.unicode();
        if (code == u'\t' && Tabs == TTabs::Keep)
            continue;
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

// Gives the runs in ascending order with touching pictures merged: pictures at 1, 2 and 5 give {1,
// 2} and {5, 1}.
QList<TTextRun> ControlPictureRuns(const QString &Text)
{
    QList<TTextRun> runs;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!IsControlPicture(Text.at(i)))
            continue;
        if (!runs.isEmpty() && runs.last().Start + runs.last().Length == i)
            ++runs.last().Length;
        else
            runs.append({i, 1});
    }
    return runs;
}

// Must accept exactly the codes that WithControlPictures produces, 0 to 0x1F and 0x7F above the
// base; the codes between them are not pictures.
bool IsControlPicture(QChar Character)
{
    const char16_t code = Character.unicode();
    return (code >= ControlPictureBase && code < ControlPictureBase + 0x20) || code == ControlPictureBase + 0x7F;
}

} // namespace Vcl
