#include "vcl/Placement.h"

#include "vcl/SysUtils.h"

#include <algorithm>

namespace Vcl {

namespace {

// Where an outer length Length starting at Start fits into the span from
// Low of length Room: moved in from the far end first, then from the near.
int FitInto(int Start, int Length, int Low, int Room)
{
    return std::max(Low, std::min(Start, Low + Room - Length));
}

TSize Scaled(TSize Size, int Numerator, int Denominator)
{
    return {MulDiv(Size.Width, Numerator, Denominator), MulDiv(Size.Height, Numerator, Denominator)};
}

TSize AtLeast(TSize Size, TSize Least)
{
    return {std::max(Size.Width, Least.Width), std::max(Size.Height, Least.Height)};
}

TSize AtMost(TSize Size, TSize Most)
{
    return {std::min(Size.Width, Most.Width), std::min(Size.Height, Most.Height)};
}

TSize Plus(TSize Left, TSize Right)
{
    return {Left.Width + Right.Width, Left.Height + Right.Height};
}

TSize Minus(TSize Left, TSize Right)
{
    return {Left.Width - Right.Width, Left.Height - Right.Height};
}

} // namespace

TPlacement PlaceForm(const TPlacementRequest &Request)
{
    const TMargins &margins = Request.Frame;
    const TSize frame{margins.Left + margins.Right, margins.Top + margins.Bottom};
    const TSize designed{Request.Designed.Width, Request.Designed.Height};
    const TSize designedClient = AtLeast(Minus(designed, Request.ClassicFrame), {1, 1});
    TSize client =
        AtLeast(AtLeast(Scaled(designedClient, Request.Numerator, Request.Denominator), Minus(designed, frame)),
                Request.Extent);
    TPoint position{MulDiv(Request.Designed.Left, Request.Numerator, Request.Denominator),
                    MulDiv(Request.Designed.Top, Request.Numerator, Request.Denominator)};
    const TBounds area = WorkAreaAt(Request.Screens, position);
    if (!area.IsEmpty())
        client = AtMost(client, Minus({area.Width, area.Height}, frame));
    client = AtLeast(client, {1, 1});
    // Until the window system has framed the window, and where no frame was
    // remembered, the frame is taken to be the classic one scaled: a window
    // fitted without one would open with its frame off the screen's edge,
    // until it is placed again once framed.
    const TSize fittingFrame =
        margins.IsNull() ? Scaled(Request.ClassicFrame, Request.Numerator, Request.Denominator) : frame;
    const TSize outer = Plus(client, fittingFrame);
    const auto liesWhole = [&](TPoint At) { return area.Contains({At.X, At.Y, outer.Width, outer.Height}); };
    // A window that the screen holds opens exactly where it was designed to.
    if (area.IsEmpty() || liesWhole(position))
        return {position, client};
    // Rather than move by a few pixels a moment after it appeared.
    if (Request.Current && liesWhole(*Request.Current))
        return {*Request.Current, client};
    return {{FitInto(position.X, outer.Width, area.Left, area.Width),
             FitInto(position.Y, outer.Height, area.Top, area.Height)},
            client};
}

TBounds WorkAreaAt(const std::vector<TScreenArea> &Screens, TPoint Point)
{
    for (const TScreenArea &screen : Screens)
        if (screen.Bounds.Contains({Point.X, Point.Y, 1, 1}))
            return screen.WorkArea;
    return Screens.empty() ? TBounds() : Screens.front().WorkArea;
}

} // namespace Vcl
