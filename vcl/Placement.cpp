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

QSize Scaled(QSize Size, int Numerator, int Denominator)
{
    return {MulDiv(Size.width(), Numerator, Denominator), MulDiv(Size.height(), Numerator, Denominator)};
}

} // namespace

TPlacement PlaceForm(const TPlacementRequest &Request)
{
    const QSize frame(Request.Frame.left() + Request.Frame.right(), Request.Frame.top() + Request.Frame.bottom());
    const QSize designedClient = (Request.Designed.size() - Request.ClassicFrame).expandedTo(QSize(1, 1));
    QSize client = Scaled(designedClient, Request.Numerator, Request.Denominator)
                       .expandedTo(Request.Designed.size() - frame)
                       .expandedTo(Request.Extent);
    if (Request.Available.isValid())
        client = client.boundedTo(Request.Available.size() - frame);
    client = client.expandedTo(QSize(1, 1));

    // Until the window manager has framed the window, and where no frame was
    // remembered, the frame is taken to be the classic one scaled: a window
    // fitted without one would open with its frame off the screen's edge,
    // until it is placed again once framed.
    const QSize fittingFrame =
        Request.Frame.isNull() ? Scaled(Request.ClassicFrame, Request.Numerator, Request.Denominator) : frame;
    const QSize outer = client + fittingFrame;
    QPoint position(MulDiv(Request.Designed.x(), Request.Numerator, Request.Denominator),
                    MulDiv(Request.Designed.y(), Request.Numerator, Request.Denominator));
    // At the design resolution the window opens where the description
    // places it, as it always has.
    const bool scaled = Request.Numerator != Request.Denominator;
    if (scaled && Request.Available.isValid()) {
        const QRect area = Request.Available;
        // Rather than move by a few pixels a moment after it appeared.
        if (Request.Current && area.contains(QRect(*Request.Current, outer)))
            return {*Request.Current, client};
        position = QPoint(FitInto(position.x(), outer.width(), area.x(), area.width()),
                          FitInto(position.y(), outer.height(), area.y(), area.height()));
    }
    return {position, client};
}

} // namespace Vcl
