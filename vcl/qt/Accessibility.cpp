#include "vcl/qt/Accessibility.h"

#include "vcl/qt/SpokenText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <utility>

namespace Vcl {
namespace {

// A widget of Role named Name (empty: Qt's name for it); its other texts
// are Qt's.
class TAccessibleNamed : public QAccessibleWidget, public TOwnInterface
{
public:
    TAccessibleNamed(QWidget *Widget, QAccessible::Role Role, QString Name = {})
        : QAccessibleWidget(Widget, Role), FName(std::move(Name))
    {}

    QString text(QAccessible::Text Type) const override
    {
        return Type == QAccessible::Name && !FName.isEmpty() ? FName : QAccessibleWidget::text(Type);
    }

private:
    QString FName;
};

QAccessibleInterface *LibraryInterface(const QString &, QObject *Object)
{
    auto *source = dynamic_cast<TAccessibleSource *>(Object);
    return source ? source->CreateAccessible() : nullptr;
}

void SpeakTextChanges(QAccessibleEvent *Event);

// A handler that was there before the library's, if any.
QAccessible::UpdateHandler &NextHandler()
{
    static QAccessible::UpdateHandler next = nullptr;
    return next;
}

// On to the next handler, or to the platform's bridge, which Qt calls only
// while no handler is installed.
void Forward(QAccessibleEvent *Event)
{
    if (const QAccessible::UpdateHandler next = NextHandler()) {
        next(Event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(Event);
    QAccessible::installUpdateHandler(SpeakTextChanges);
}

// The shown offset Shown of Source's text as it is spoken, where Source is
// one of the library's text controls.
int SpokenOffsetOf(QAccessibleInterface *Source, int Shown)
{
    const auto *offsets = dynamic_cast<TSpokenOffsets *>(Source);
    return offsets ? offsets->SpokenOffset(Shown) : Shown;
}

// Text inserted at shown offset At, as the control speaks it now.
QString SpokenInserted(QAccessibleInterface *Source, int At, const QString &Shown)
{
    const auto *offsets = dynamic_cast<TSpokenOffsets *>(Source);
    return offsets ? offsets->SpokenBetween(At, At + int(Shown.size())) : SpokenText(Shown);
}

// The text controls report their changes, the caret and the selection in
// the shown text and its offsets, and the bridge passes them on as they
// are; so they are put into the spoken text's words and offsets here first.
// The event's interface is asked for only for those: asking makes and
// keeps one, and for a widget under construction that would be Qt's.
void SpeakTextChanges(QAccessibleEvent *Event)
{
    switch (Event->type()) {
    case QAccessible::TextInserted: {
        const auto *change = static_cast<QAccessibleTextInsertEvent *>(Event);
        QAccessibleInterface *source = Event->accessibleInterface();
        const int at = change->changePosition();
        QAccessibleTextInsertEvent spoken(source, SpokenOffsetOf(source, at),
                                          SpokenInserted(source, at, change->textInserted()));
        Forward(&spoken);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *change = static_cast<QAccessibleTextRemoveEvent *>(Event);
        QAccessibleInterface *source = Event->accessibleInterface();
        QAccessibleTextRemoveEvent spoken(source, SpokenOffsetOf(source, change->changePosition()),
                                          SpokenText(change->textRemoved()));
        Forward(&spoken);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *change = static_cast<QAccessibleTextUpdateEvent *>(Event);
        QAccessibleInterface *source = Event->accessibleInterface();
        const int at = change->changePosition();
        QAccessibleTextUpdateEvent spoken(source, SpokenOffsetOf(source, at), SpokenText(change->textRemoved()),
                                          SpokenInserted(source, at, change->textInserted()));
        Forward(&spoken);
        return;
    }
    case QAccessible::TextCaretMoved: {
        const auto *moved = static_cast<QAccessibleTextCursorEvent *>(Event);
        QAccessibleInterface *source = Event->accessibleInterface();
        QAccessibleTextCursorEvent spoken(source, SpokenOffsetOf(source, moved->cursorPosition()));
        Forward(&spoken);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        const auto *selected = static_cast<QAccessibleTextSelectionEvent *>(Event);
        QAccessibleInterface *source = Event->accessibleInterface();
        QAccessibleTextSelectionEvent spoken(source, SpokenOffsetOf(source, selected->selectionStart()),
                                             SpokenOffsetOf(source, selected->selectionEnd()));
        spoken.setCursorPosition(SpokenOffsetOf(source, selected->cursorPosition()));
        Forward(&spoken);
        return;
    }
    default:
        Forward(Event);
        return;
    }
}

} // namespace

QAccessibleInterface *CreateAccessibleLabel(QWidget *Widget, const QString &Name)
{
    return new TAccessibleNamed(Widget, QAccessible::StaticText, Name);
}

QAccessibleInterface *CreateAccessibleImage(QWidget *Widget, const QString &Name)
{
    return new TAccessibleNamed(Widget, QAccessible::Graphic, Name);
}

QAccessibleInterface *CreateAccessibleAlert(QWidget *Window)
{
    return new TAccessibleNamed(Window, QAccessible::AlertMessage);
}

void ClaimAccessible(QWidget *Widget)
{
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(Widget);
    if (!made || dynamic_cast<TOwnInterface *>(made))
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::queryAccessibleInterface(Widget);
}

void InstallAccessibility()
{
    QAccessible::removeFactory(LibraryInterface);
    QAccessible::installFactory(LibraryInterface);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(SpeakTextChanges);
    if (previous != SpeakTextChanges)
        NextHandler() = previous;
}

} // namespace Vcl
