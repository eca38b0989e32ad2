#pragma once

// The frames that the window manager drew around this program's windows on
// earlier starts. A window's outer size includes its frame, which is known
// only once the window is mapped; with the frame seen last time the window
// is mapped at its final size at once, instead of being resized a moment
// after it appears. Library-internal.

#include <QMargins>
#include <QString>
#include <optional>
#include <string>

namespace Vcl {

// Names what a frame depends on: the platform, the desktop, the screen's
// resolution in pixels per inch and the window's kind of border (a
// TFormBorderStyle).
std::string FrameKey(int BorderStyle, int Dpi);

// A file of frames, one line each: the key, then the left, top, right and
// bottom margins in pixels. It is read once, when first asked.
class TFrameMemory
{
public:
    explicit TFrameMemory(QString FileName);

    // The frame stored under Key, if a well-formed line holds one.
    std::optional<QMargins> Find(const std::string &Key);
    // Stores Frame under Key, keeping the other lines. Returns what went
    // wrong, or nothing when the file holds it.
    std::string Remember(const std::string &Key, const QMargins &Frame);

private:
    const std::string &Text();

    QString FFileName;
    std::optional<std::string> FText;
};

// This program's own, in its folder under the user's cache folder.
TFrameMemory &ProgramFrameMemory();

} // namespace Vcl
