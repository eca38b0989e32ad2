/*
 * Works out a message box's key handling, copied text and geometry as plain calculations that
 * touch no window and keep no state. A caller turns its font's average character size into
 * TDialogMetrics, then hands those distances to LayOutMessageBox with the icon, text and caption
 * sizes. The key and clipboard functions stand apart from that path.
 */
#include "vcl/MessageBox.h"

#include "vcl/SysUtils.h"

#include <algorithm>

namespace Vcl {

TBoxKeyAction MessageBoxKeyAction(TBoxKey Key, bool Shift, bool Ctrl, bool Alt)
{
    if ((Key == TBoxKey::Enter || Key == TBoxKey::Escape) && !Shift && !Ctrl && !Alt)
        return TBoxKeyAction::Close;
    if (Key == TBoxKey::C && Ctrl && !Shift && !Alt)
        return TBoxKeyAction::Copy;
    return TBoxKeyAction::Ignore;
}

std::string MessageBoxClipboardText(const std::string &Caption, const std::string &Message)
{
    const std::string divider = std::string(27, '-') + "\r\n";
    return divider + Caption + "\r\n" + divider + Message + "\r\n" + divider + "OK   \r\n" + divider;
}

// An average width of 8 and a height of 16 give margins of 16, spacings of 20 and a button of 100
// by 28.
TDialogMetrics::TDialogMetrics(int Average, int Height)
    : HorzMargin(MulDiv(8, Average, 4)), VertMargin(MulDiv(8, Height, 8)), HorzSpacing(MulDiv(10, Average, 4)),
      VertSpacing(MulDiv(10, Height, 8)), ButtonWidth(MulDiv(50, Average, 4)), ButtonHeight(MulDiv(14, Height, 8)),
      AverageCharWidth(Average)
{}

TMessageBoxLayout LayOutMessageBox(const TDialogMetrics &Units, int IconSize, int TextWidth, int TextHeight,
                                   int CaptionRoom)
{
    TMessageBoxLayout layout{};
    layout.IconLeft = Units.HorzMargin;
    layout.IconTop = Units.VertMargin;
    layout.TextLeft = Units.HorzMargin + (IconSize > 0 ? IconSize + Units.HorzSpacing : 0);
    layout.TextTop = Units.VertMargin;
    const int iconTextWidth = layout.TextLeft - Units.HorzMargin + TextWidth;
    const int iconTextHeight = std::max(IconSize, TextHeight);
    // With those metrics, a 32 pixel icon beside text 200 wide needs 32 + 20 + 200 + 2 * 16 = 284,
    // unless CaptionRoom is larger.
    layout.ClientWidth =
        std::max({iconTextWidth + 2 * Units.HorzMargin, Units.ButtonWidth + 2 * Units.HorzMargin, CaptionRoom});
    layout.ClientHeight = iconTextHeight + Units.VertSpacing + Units.ButtonHeight + 2 * Units.VertMargin;
    layout.ButtonWidth = Units.ButtonWidth;
    layout.ButtonHeight = Units.ButtonHeight;
    layout.ButtonLeft = (layout.ClientWidth - Units.ButtonWidth) / 2;
    layout.ButtonTop = iconTextHeight + Units.VertMargin + Units.VertSpacing;
    return layout;
}

} // namespace Vcl
