/*
 * Turns the values of two scroll bars at a window's edges into one offset by which the owner
 * shifts its controls. Update decides which bars are needed and sets their ranges, while
 * ScrollInView and Wheel move them. Changes end in SetOffset, which calls FMoved only when the
 * offset differs from the last one.
 */
#include "vcl/qt/AutoScroll.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace Vcl {
namespace {

// The classic form scrolls by this many pixels for an arrow of its bars.
constexpr int ArrowStep = 8;

QScrollBar *CreateBar(Qt::Orientation Orientation, QWidget *Window)
{
    // The window is the bar's parent and deletes it. Without a focus policy, a click on the bar
    // leaves the focus in the form's control.
    auto *bar = new QScrollBar(Orientation, Window);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(ArrowStep);
    bar->hide();
    return bar;
}

// Sets Bar's range for contents of length Contents seen through View.
void Configure(QScrollBar *Bar, bool Shown, int Contents, int View)
{
    Bar->setVisible(Shown);
    // Contents of 500 in a view of 300 give a range of 0..200. A hidden bar gets 0..0, which also
    // takes its value back to 0.
    Bar->setRange(0, Shown ? std::max(0, Contents - View) : 0);
    Bar->setPageStep(std::max(1, View));
    // The bars share their parent with the form's controls and would otherwise be covered by them.
    Bar->raise();
}

// The offset that brings Low..High into View starting at Offset.
int InView(int Offset, int Low, int High, int View)
{
    // With a view of 100 at offset 0, 150..180 gives 80. If the range is larger than the view, its
    // start wins: 150..300 gives 200 here, then 150 below.
    if (High > Offset + View)
        Offset = High - View;
    return std::min(Offset, Low);
}

} // namespace

TAutoScroll::TAutoScroll(QWidget *Window, std::function<void()> Moved)
    : FWindow(Window), FHorizontal(CreateBar(Qt::Horizontal, Window)), FVertical(CreateBar(Qt::Vertical, Window)),
      FMoved(std::move(Moved))
{
    const auto scrolled = [this] {
        SetOffset(QPoint(FHorizontal->isVisible() ? FHorizontal->value() : 0,
                         FVertical->isVisible() ? FVertical->value() : 0));
    };
    QObject::connect(FHorizontal, &QScrollBar::valueChanged, FWindow, scrolled);
    QObject::connect(FVertical, &QScrollBar::valueChanged, FWindow, scrolled);
}

void TAutoScroll::Update(QSize Extent)
{
    const QSize client = FWindow->size();
    const int bar = FWindow->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FWindow);
    // Each bar takes room from the other direction.
    bool horizontal = Extent.width() > client.width();
    bool vertical = Extent.height() > client.height() - (horizontal ? bar : 0);
    // The vertical bar may be what makes the horizontal one necessary: in a client of 100 by 100
    // with bars of 16, contents of 90 by 120 fit in width until only 84 are left. No third pass is
    // needed, as this can only happen with the vertical bar already on.
    horizontal = Extent.width() > client.width() - (vertical ? bar : 0);
    const QSize view(client.width() - (vertical ? bar : 0), client.height() - (horizontal ? bar : 0));

    FHorizontal->setGeometry(0, client.height() - bar, std::max(0, view.width()), bar);
    FVertical->setGeometry(client.width() - bar, 0, bar, std::max(0, view.height()));
    Configure(FHorizontal, horizontal, Extent.width(), view.width());
    Configure(FVertical, vertical, Extent.height(), view.height());
    SetOffset(QPoint(horizontal ? FHorizontal->value() : 0, vertical ? FVertical->value() : 0));
}

void TAutoScroll::ScrollInView(const QRect &Bounds)
{
    // right() and bottom() of a QRect are the last pixel inside, hence the 1 added. The page step
    // is the view's size, as Configure set it.
    if (FHorizontal->isVisible())
        FHorizontal->setValue(InView(FHorizontal->value(), Bounds.left(), Bounds.right() + 1, FHorizontal->pageStep()));
    if (FVertical->isVisible())
        FVertical->setValue(InView(FVertical->value(), Bounds.top(), Bounds.bottom() + 1, FVertical->pageStep()));
}

bool TAutoScroll::Wheel(QWheelEvent *Event)
{
    QScrollBar *bar = FVertical->isVisible() ? FVertical : FHorizontal->isVisible() ? FHorizontal : nullptr;
    return bar && QApplication::sendEvent(bar, Event);
}

void TAutoScroll::SetOffset(QPoint Offset)
{
    if (Offset == FOffset)
        return;
    // Stored before the call, so that the callback reads the new value from Offset().
    FOffset = Offset;
    if (FMoved)
        FMoved();
}

} // namespace Vcl
