/*
 * Converts between ANSI byte strings and QString by way of UTF-8, and swaps control characters for
 * private-use pictures and back. Each swap is one character for one, so offsets and lengths hold
 * in both directions. A startup hook also rewrites the pictures in text that this program puts on
 * the clipboard.
 */
#include "vcl/qt/Text.h"

#include "vcl/qt/Fonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Vcl {
namespace {

// Text copied from a control leaves as the standard Unicode control pictures
// (U+2400 + code), which other programs' fonts draw, rather than as our
// private-use ones.
void TranslateCopiedPictures()
{
    // The hook runs for a plain QCoreApplication too, which has no clipboard.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, application, [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        if (!clipboard->ownsClipboard() || !data || !data->hasText())
            return;
        QString text = data->text();
        bool changed = false;
        for (QChar &c : text) {
            if (!IsControlPicture(c))
                continue;
            const char16_t code = char16_t(c.unicode() - ControlPictureBase);
            // Escape, U+F71B, becomes U+241B; DEL lies outside that row and has its own picture,
            // U+2421.
            c = QChar(char16_t(code == 0x7F ? 0x2421 : 0x2400 + code));
            changed = true;
        }
        // setText signals dataChanged again; that second pass finds no pictures and ends here.
        if (changed)
            clipboard->setText(text);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(TranslateCopiedPictures)

QString ToUnicode(const AnsiString &Text)
{
    return QString::fromStdString(AnsiToUtf8(Text));
}

AnsiString FromUnicode(const QString &Text)
{
    return Utf8ToAnsi(Text.toStdString());
}

QString FromUtf8(const std::string &Text)
{
    return QString::fromStdString(Text);
}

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

QList<TTextRun> ControlPictureRuns(const QString &Text)
{
    QList<TTextRun> runs;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!IsControlPicture(Text.at(i)))
            continue;
        // A picture right after the last run extends it: pictures at 1, 2 and 4 give the runs {1,
        // 2} and {4, 1}.
        if (!runs.isEmpty() && runs.last().Start + runs.last().Length == i)
            ++runs.last().Length;
        else
            runs.append({i, 1});
    }
    return runs;
}

bool IsControlPicture(QChar Character)
{
    const char16_t code = Character.unicode();
    // U+F720 to U+F77E stand for printable characters and are no pictures.
    return (code >= ControlPictureBase && code < ControlPictureBase + 0x20) || code == ControlPictureBase + 0x7F;
}

} // namespace Vcl
