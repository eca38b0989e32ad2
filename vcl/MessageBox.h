#pragma once

// The rules of the library's message box, which every widgetset's box
// follows: what its keys do, what Ctrl+C copies, and its spacing.
// Library-internal.

#include <string>

namespace Vcl {

// What a key pressed in an open message box does.
enum class TBoxKeyAction { Close, Copy, Ignore };
enum class TBoxKey { Enter, Escape, C, Other };

// Enter or Esc without Shift, Ctrl or Alt closes the box; Ctrl+C without
// Shift or Alt copies its texts; every other key is ignored.
TBoxKeyAction MessageBoxKeyAction(TBoxKey Key, bool Shift, bool Ctrl, bool Alt);

// The box's texts as Ctrl+C puts them on the clipboard, every line ended by
// CR LF: a line of 27 hyphens, the caption, hyphens, the message, hyphens,
// "OK" and three blanks, hyphens. In UTF-8, as given.
std::string MessageBoxClipboardText(const std::string &Caption, const std::string &Message);

// What a screen reader reads before a failure's text: the meaning of the
// stop icon beside it.
constexpr const char *StopIconMeaning = "Error";

// Spacing of the classic message box, from its font's average character
// width and height: in dialog units, a quarter of the average width
// horizontally and an eighth of the height vertically.
struct TDialogMetrics
{
    TDialogMetrics(int AverageCharWidth, int CharHeight);

    int HorzMargin, VertMargin, HorzSpacing, VertSpacing, ButtonWidth, ButtonHeight, AverageCharWidth;
};

// The place of the box's parts in its client area.
struct TMessageBoxLayout
{
    int IconLeft, IconTop;
    int TextLeft, TextTop;
    int ButtonLeft, ButtonTop, ButtonWidth, ButtonHeight;
    int ClientWidth, ClientHeight;
};

// Lays the box out: an icon of IconSize (0: none), the text's size, and
// the room its caption needs in the title bar.
TMessageBoxLayout LayOutMessageBox(const TDialogMetrics &Units, int IconSize, int TextWidth, int TextHeight,
                                   int CaptionRoom);

} // namespace Vcl
