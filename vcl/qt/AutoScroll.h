#pragma once

// Scroll bars for a form whose controls reach past its client area, as the
// classic form's AutoScroll gives them: the bars sit at the window's edges,
// and the controls move under them. Library-internal.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QScrollBar;
class QWheelEvent;
class QWidget;

namespace Vcl {

class TAutoScroll
{
public:
    // Moved is called after the offset changed, to place the controls again.
    TAutoScroll(QWidget *Window, std::function<void()> Moved);

    // Shows the bars that the window's client area needs for controls that
    // reach as far as Extent, and keeps the offset within their range.
    void Update(QSize Extent);

    // How far the controls are scrolled.
    QPoint Offset() const { return FOffset; }

    // Scrolls so that Bounds, in unscrolled client coordinates, is in view.
    void ScrollInView(const QRect &Bounds);

    // A wheel turned over the window; true when a bar took it.
    bool Wheel(QWheelEvent *Event);

private:
    void SetOffset(QPoint Offset);

    QWidget *FWindow;
    QScrollBar *FHorizontal;
    QScrollBar *FVertical;
    std::function<void()> FMoved;
    QPoint FOffset;
};

} // namespace Vcl
