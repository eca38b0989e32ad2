/*
 * Keeps window frame margins in a small text file between runs, with a copy in memory that lookups
 * and stores share. A lookup splits that copy into lines and takes the first well-formed one for
 * the key. A store does nothing when the lookup already gives the same frame; otherwise it
 * rebuilds the text, replaces the file and only then the copy. Keys must be free of spaces, since
 * spaces separate the fields.
 */
#include "vcl/qt/FrameMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <charconv>
#include <string_view>
#include <vector>

namespace Vcl {
namespace {

// No window manager draws a frame this wide; a larger number is not one.
constexpr int MaxMargin = 1000;
// A file larger than this was not written by the library.
constexpr qint64 MaxFileSize = 64 * 1024;

// The fields are views into Line's text, so they are good only while that text lives unchanged.
// Runs of spaces count as one separator.
std::vector<std::string_view> Fields(std::string_view Line)
{
    std::vector<std::string_view> fields;
    while (!Line.empty()) {
        const std::size_t start = Line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        Line.remove_prefix(start);
        const std::size_t end = std::min(Line.find(' '), Line.size());
        fields.push_back(Line.substr(0, end));
        Line.remove_prefix(end);
    }
    return fields;
}

std::optional<int> Margin(std::string_view Field)
{
    int value = -1;
    const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), value);
    // The whole field must be a number: "12px" stops at the p and is refused, as are "-1", 1001
    // and a number too large for int.
    if (error != std::errc() || end != Field.data() + Field.size() || value < 0 || value > MaxMargin)
        return std::nullopt;
    return value;
}

// The frame on Line if it is Key's, well formed.
std::optional<QMargins> FrameOnLine(std::string_view Line, std::string_view Key)
{
    const std::vector<std::string_view> fields = Fields(Line);
    if (fields.size() != 5 || fields[0] != Key)
        return std::nullopt;
    int margins[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> margin = Margin(fields[std::size_t(i) + 1]);
        if (!margin)
            return std::nullopt;
        margins[i] = *margin;
    }
    return QMargins(margins[0], margins[1], margins[2], margins[3]);
}

// Calls Visit with each line of Text, without its line end.
template <class TVisit> void ForEachLine(std::string_view Text, TVisit Visit)
{
    while (!Text.empty()) {
        const std::size_t end = std::min(Text.find('\n'), Text.size());
        Visit(Text.substr(0, end));
        // A last line without a line end has end equal to the size, so end + 1 would go past the
        // text.
        Text.remove_prefix(std::min(end + 1, Text.size()));
    }
}

std::string KeyPart(const QString &Value)
{
    std::string part = Value.toStdString();
    // Bytes outside ASCII are negative where char is signed and above '~' where it is not, so both
    // tests together replace them everywhere.
    for (char &c : part)
        if (c <= ' ' || c > '~')
            c = '_';
    return part.empty() ? "-" : part;
}

} // namespace

std::string FrameKey(int BorderStyle, int Dpi)
{
    return KeyPart(QGuiApplication::platformName()) + '/' + KeyPart(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) + '/' +
           std::to_string(Dpi) + "dpi/border" + std::to_string(BorderStyle);
}

TFrameMemory::TFrameMemory(QString FileName) : FFileName(std::move(FileName)) {}

const std::string &TFrameMemory::Text()
{
    if (!FText) {
        FText.emplace();
        QFile file(FFileName);
        // A file that cannot be opened or is too large counts as empty, and is not tried again.
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxFileSize)
            *FText = file.readAll().toStdString();
    }
    return *FText;
}

std::optional<QMargins> TFrameMemory::Find(const std::string &Key)
{
    std::optional<QMargins> frame;
    ForEachLine(Text(), [&](std::string_view line) {
        if (!frame)
            frame = FrameOnLine(line, Key);
    });
    return frame;
}

std::string TFrameMemory::Remember(const std::string &Key, const QMargins &Frame)
{
    if (Find(Key) == Frame)
        return {};
    std::string text;
    ForEachLine(Text(), [&](std::string_view line) {
        const std::vector<std::string_view> fields = Fields(line);
        // Every line of Key goes, duplicates and malformed ones too; blank lines are dropped, and
        // other keys' lines stay even if malformed.
        if (!fields.empty() && fields[0] != Key)
            text.append(line).append("\n");
    });
    text += Key + ' ' + std::to_string(Frame.left()) + ' ' + std::to_string(Frame.top()) + ' ' +
            std::to_string(Frame.right()) + ' ' + std::to_string(Frame.bottom()) + '\n';
    const QString folder = QFileInfo(FFileName).absolutePath();
    if (!QDir().mkpath(folder))
        return "cannot create the folder " + folder.toStdString();
    // The old file stays in place until commit succeeds.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        return "cannot write " + FFileName.toStdString() + ": " + file.errorString().toStdString();
    FText = std::move(text);
    return {};
}

TFrameMemory &ProgramFrameMemory()
{
    static TFrameMemory memory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/window-frames"));
    return memory;
}

} // namespace Vcl
