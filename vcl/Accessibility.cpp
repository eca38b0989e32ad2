/*
 * Describes the library's widgets to Qt's accessibility layer and puts the names of control
 * characters in place of their pictures. InstallAccessibility hooks in twice: a factory asks a
 * widget for its own interface, and an update handler rewrites the text in change events before
 * passing them on. The line box and the memo share a base class that answers Qt's queries and
 * leaves reading, finding units and replacing to a subclass for each. Offsets stay in characters
 * on the screen throughout; only strings on their way out go through SpokenText, so a returned
 * text can be longer than its range.
 */
#include "vcl/Accessibility.h"

#include "vcl/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <utility>

namespace Vcl {
namespace {

// The ASCII names of the control characters, as a listener knows them; the
// blocks on the screen show their abbreviations.
const char *const ControlNames[32] = {"null",
                                      "start of heading",
                                      "start of text",
                                      "end of text",
                                      "end of transmission",
                                      "enquiry",
                                      "acknowledge",
                                      "bell",
                                      "backspace",
                                      "tab",
                                      "line feed",
                                      "vertical tab",
                                      "form feed",
                                      "carriage return",
                                      "shift out",
                                      "shift in",
                                      "data link escape",
                                      "device control one",
                                      "device control two",
                                      "device control three",
                                      "device control four",
                                      "negative acknowledge",
                                      "synchronous idle",
                                      "end of transmission block",
                                      "cancel",
                                      "end of medium",
                                      "substitute",
                                      "escape",
                                      "file separator",
                                      "group separator",
                                      "record separator",
                                      "unit separator"};

// Picture must have passed IsControlPicture, since the table is read without a check. Its distance
// from ControlPictureBase is the control code: 0x1B is entry 27, "escape". Delete, 0x7F, lies far
// beyond the 32 entries and is answered apart.
QLatin1StringView ControlName(QChar Picture)
{
    const char16_t code = char16_t(Picture.unicode() - ControlPictureBase);
    return QLatin1StringView(code == 0x7F ? "delete" : ControlNames[code]);
}

// A view of a text that only answers what Qt's own boundary rules ask:
// the text itself, with one unit per character on the screen.
class TShownView : public QAccessibleTextInterface
{
public:
    explicit TShownView(QString Text) : FText(std::move(Text)) {}

    // This and characterCount are what the inherited textAtOffset works from. The text is returned
    // as shown, not spoken, so the boundaries it finds are offsets on the screen.
    QString text(int Start, int End) const override { return FText.mid(Start, End - Start); }
    int characterCount() const override { return int(FText.size()); }
    // From here on the answers are those of a text without caret, selection or place on the
    // screen; the interface demands them, but the search for boundaries doesn't depend on them.
    void selection(int, int *Start, int *End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int Offset, int *Start, int *End) const override
    {
        *Start = *End = Offset;
        return {};
    }

private:
    QString FText;
};

// What the text controls share: offsets and lengths count the characters
// on the screen, and every text handed out is spoken text.
class TAccessibleText : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit TAccessibleText(QWidget *Widget) : QAccessibleWidget(Widget, QAccessible::EditableText) {}

    // Qt takes the result as a void pointer and casts it back to the interface it asked for. Each
    // base lies at its own address within the object, so the static_cast must come first; a bare
    // this would point to the wrong part.
    void *interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (Type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    // The value is the whole content, spoken; the other kinds of text, such as the name, stay with
    // Qt.
    QString text(QAccessible::Text Type) const override
    {
        if (Type == QAccessible::Value)
            return SpokenText(Shown(0, characterCount()));
        return QAccessibleWidget::text(Type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        // Asked afresh at each query, so a control switched to read-only is reported correctly;
        // editable is the opposite of it.
        state.readOnly = ReadOnly();
        state.editable = !state.readOnly;
        return state;
    }

    // The range counts screen characters, the result doesn't: with "1", an escape picture and "2"
    // on the screen, text(1, 2) is "escape" and text(0, 3) is "1 escape 2". A negative start or an
    // empty or reversed range gives an empty text.
    QString text(int Start, int End) const override
    {
        if (Start < 0 || End <= Start)
            return {};
        return SpokenText(Shown(Start, End));
    }

    // An Offset of -2 stands for the caret, here and in the two methods below. Other values go to
    // UnitAt as they are, which takes -1 as the end of the text.
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        return SpokenUnit(UnitAt(Offset == -2 ? cursorPosition() : Offset, Type), Start, End);
    }

    // Finds the unit at Offset first, then the one holding the character just before its start.
    // For single characters at offset 3 that is the unit 3 to 4, then UnitAt(2), so 2 to 3. If the
    // first unit starts at 0 or there is none, the answer is -1, -1 and an empty text.
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        const std::pair<int, int> at = UnitAt(Offset == -2 ? cursorPosition() : Offset, Type);
        return SpokenUnit(at.first > 0 ? UnitAt(at.first - 1, Type) : std::pair(-1, -1), Start, End);
    }

    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        const std::pair<int, int> at = UnitAt(Offset == -2 ? cursorPosition() : Offset, Type);
        // The end of a unit is exclusive, so at.second is where the next one starts. At the end of
        // the text there is no next one, and UnitAt must not be asked: it accepts an offset equal
        // to the count and could return the last unit again.
        const bool last = at.first < 0 || at.second >= characterCount();
        return SpokenUnit(last ? std::pair(-1, -1) : UnitAt(at.second, Type), Start, End);
    }

    QString attributes(int Offset, int *Start, int *End) const override
    {
        *Start = *End = Offset;
        return {};
    }

    // The controls have one selection at most, number 0, so adding one replaces it.
    void addSelection(int Start, int End) override { setSelection(0, Start, End); }
    int selectionCount() const override
    {
        int start = 0;
        int end = 0;
        selection(0, &start, &end);
        return end > start ? 1 : 0;
    }
    // Setting the caret where it already stands leaves no anchor behind, which drops the selection
    // without moving the caret.
    void removeSelection(int Index) override
    {
        if (Index == 0)
            setCursorPosition(cursorPosition());
    }

    // All three edits are one replacement: deleting puts in an empty text, inserting replaces an
    // empty range.
    void deleteText(int Start, int End) override { Replace(Start, End, {}); }
    void insertText(int Offset, const QString &Text) override { Replace(Offset, Offset, Text); }
    void replaceText(int Start, int End, const QString &Text) override { Replace(Start, End, Text); }

protected:
    // The characters from Start to End as the widget shows them.
    virtual QString Shown(int Start, int End) const = 0;
    // The start and end of the unit of Type (character, word, line...)
    // that holds Offset; -1, -1 where there is none.
    virtual std::pair<int, int> UnitAt(int Offset, QAccessible::TextBoundaryType Type) const = 0;
    virtual bool ReadOnly() const = 0;
    // Replaces the characters from Start to End with Text, control
    // characters shown as pictures.
    virtual void Replace(int Start, int End, const QString &Text) = 0;

    // Takes whole beginnings of a line as well as single characters; an empty text is 0 wide.
    static int AdvanceOf(const QFontMetrics &Metrics, const QString &Character)
    {
        return Character.isEmpty() ? 0 : Metrics.horizontalAdvance(Character);
    }

private:
    // Hands the range out in screen characters even when it is -1, -1, the sign that there is no
    // such unit; only a real range is read and spoken.
    QString SpokenUnit(std::pair<int, int> Unit, int *Start, int *End) const
    {
        *Start = Unit.first;
        *End = Unit.second;
        return Unit.first < 0 ? QString() : text(Unit.first, Unit.second);
    }
};

// The interface of a line box. It keeps no state of its own: each answer is read from the widget
// when asked, and an offset is an index into the box's text.
class TAccessibleEdit : public TAccessibleText
{
public:
    explicit TAccessibleEdit(QLineEdit *Edit) : TAccessibleText(Edit) {}

    int characterCount() const override { return int(Edit()->text().size()); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int Position) override { Edit()->setCursorPosition(Position); }

    void selection(int Index, int *Start, int *End) const override
    {
        *Start = *End = 0;
        // Checked first because Qt reports a start of -1 when nothing is selected, while callers
        // here get 0, 0.
        if (Index != 0 || !Edit()->hasSelectedText())
            return;
        *Start = Edit()->selectionStart();
        *End = *Start + Edit()->selectionLength();
    }

    void setSelection(int Index, int Start, int End) override
    {
        // Qt wants a start and a length here, not an end.
        if (Index == 0)
            Edit()->setSelection(Start, End - Start);
    }

    QRect characterRect(int Offset) const override
    {
        const QString text = Edit()->text();
        if (Offset < 0 || Offset >= text.size())
            return {};
        // From the caret, which the box places for its scrolling and margins.
        const QFontMetrics metrics(Edit()->font());
        const int caret = Edit()->cursorPosition();
        const QRect caretRect = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The caret's place plus the difference between two text widths. With characters 8 pixels
        // wide, the caret after the fifth at x = 50 and Offset 2, x is 50 + 16 - 40 = 26.
        const int x =
            caretRect.center().x() + AdvanceOf(metrics, text.left(Offset)) - AdvanceOf(metrics, text.left(caret));
        const QRect rect(x, caretRect.top(), AdvanceOf(metrics, text.mid(Offset, 1)), caretRect.height());
        // Assistive technology works in screen coordinates; only the corner needs mapping, the
        // size stays.
        return QRect(Edit()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint &Point) const override
    {
        // The answer is the caret position nearest to Point, so it can equal characterCount()
        // behind the last character.
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(Point));
    }

    void scrollToSubstring(int Start, int End) override
    {
        // The box scrolls to follow its caret. Start comes last, so that it is the end in view
        // when the range is wider than the box; the caret stays there.
        Edit()->setCursorPosition(End);
        Edit()->setCursorPosition(Start);
    }

protected:
    QString Shown(int Start, int End) const override { return Edit()->text().mid(Start, End - Start); }

    std::pair<int, int> UnitAt(int Offset, QAccessible::TextBoundaryType Type) const override
    {
        int start = -1;
        int end = -1;
        // Searched in the text as shown: in spoken text an escape picture would take six units and
        // shift every boundary behind it. The returned string is dropped, only the two offsets
        // count; they are -1 where there is no unit.
        TShownView(Edit()->text()).textAtOffset(Offset, Type, &start, &end);
        return {start, end};
    }

    bool ReadOnly() const override { return Edit()->isReadOnly(); }

    void Replace(int Start, int End, const QString &Text) override
    {
        // Text from outside may hold raw control characters; they become pictures before they
        // enter the box, as everywhere on the screen.
        Edit()->setText(Edit()->text().replace(Start, End - Start, WithControlPictures(Text)));
    }

private:
    QLineEdit *Edit() const { return static_cast<QLineEdit *>(widget()); }
};

// The interface of a memo. Offsets are positions in its document, where the break between two
// paragraphs counts as one character.
class TAccessibleMemo : public TAccessibleText
{
public:
    explicit TAccessibleMemo(QPlainTextEdit *Memo) : TAccessibleText(Memo) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = TAccessibleText::state();
        state.multiLine = true;
        return state;
    }

    // The position at the end, because the document's own count includes a closing paragraph mark:
    // an empty memo gives 0 here, the document says 1.
    int characterCount() const override
    {
        QTextCursor cursor(Memo()->document());
        cursor.movePosition(QTextCursor::End);
        return cursor.position();
    }

    int cursorPosition() const override { return Memo()->textCursor().position(); }

    void setCursorPosition(int Position) override { Memo()->setTextCursor(CursorFor(Position, Position)); }

    void selection(int Index, int *Start, int *End) const override
    {
        *Start = *End = 0;
        const QTextCursor cursor = Memo()->textCursor();
        if (Index != 0 || !cursor.hasSelection())
            return;
        *Start = cursor.selectionStart();
        *End = cursor.selectionEnd();
    }

    void setSelection(int Index, int Start, int End) override
    {
        // Start becomes the anchor and End the caret, so a reversed range selects backwards.
        if (Index == 0)
            Memo()->setTextCursor(CursorFor(Start, End));
    }

    QRect characterRect(int Offset) const override
    {
        if (Offset < 0 || Offset >= characterCount())
            return {};
        const QRect caret = Memo()->cursorRect(CursorFor(Offset, Offset));
        const QRect rect(caret.topLeft(),
                         QSize(AdvanceOf(Memo()->fontMetrics(), Shown(Offset, Offset + 1)), caret.height()));
        // cursorRect answers in coordinates of the viewport, so the viewport must map them; the
        // memo itself would be off by its frame. offsetAtPoint goes the same way back.
        return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint &Point) const override
    {
        return Memo()->cursorForPosition(Memo()->viewport()->mapFromGlobal(Point)).position();
    }

    void scrollToSubstring(int Start, int) override
    {
        // ensureCursorVisible works on the memo's own caret only, so the caret is lent to Start
        // and the user's caret and selection are put back afterwards. The end of the range is
        // ignored.
        const QTextCursor keep = Memo()->textCursor();
        Memo()->setTextCursor(CursorFor(Start, Start));
        Memo()->ensureCursorVisible();
        Memo()->setTextCursor(keep);
    }

protected:
    QString Shown(int Start, int End) const override
    {
        // Qt marks the break between paragraphs with a separator character of its own. One
        // character replaces one, so offsets stay valid.
        return CursorFor(Start, End).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    std::pair<int, int> UnitAt(int Offset, QAccessible::TextBoundaryType Type) const override
    {
        const int count = characterCount();
        // -1 asks for the end of the text. The end itself is a valid place for words and lines, as
        // the caret can stand there, but it holds no character: with 5 characters, offset 5 has a
        // line but no character unit.
        if (Offset == -1)
            Offset = count;
        if (Offset < 0 || Offset > count || (Offset == count && Type == QAccessible::CharBoundary))
            return {-1, -1};
        const QPair<int, int> unit = QAccessible::qAccessibleTextBoundaryHelper(CursorFor(Offset, Offset), Type);
        return {unit.first, unit.second};
    }

    bool ReadOnly() const override { return Memo()->isReadOnly(); }

    void Replace(int Start, int End, const QString &Text) override
    {
        // insertText replaces what the cursor has selected, or just inserts where the range is
        // empty. The cursor is a temporary one on the document, so the user's selection isn't used
        // for the edit.
        CursorFor(Start, End).insertText(WithControlPictures(Text));
    }

private:
    QPlainTextEdit *Memo() const { return static_cast<QPlainTextEdit *>(widget()); }

    // The first setPosition moves anchor and caret together, the second moves only the caret, so
    // the range is selected; equal values select nothing. Both must lie within 0 to
    // characterCount().
    QTextCursor CursorFor(int Start, int End) const
    {
        QTextCursor cursor(Memo()->document());
        cursor.setPosition(Start);
        cursor.setPosition(End, QTextCursor::KeepAnchor);
        return cursor;
    }
};

// A widget of Role named Name; its other texts are Qt's.
class TAccessibleNamed : public QAccessibleWidget
{
public:
    TAccessibleNamed(QWidget *Widget, QAccessible::Role Role, QString Name)
        : QAccessibleWidget(Widget, Role), FName(std::move(Name))
    {}

    QString text(QAccessible::Text Type) const override
    {
        return Type == QAccessible::Name ? FName : QAccessibleWidget::text(Type);
    }

private:
    QString FName;
};

// The class name Qt passes is ignored, as the object itself tells whether it describes itself. The
// cast goes sideways, from QObject to an unrelated base, hence dynamic_cast. Null makes Qt go on
// to its other factories.
QAccessibleInterface *LibraryInterface(const QString &, QObject *Object)
{
    auto *source = dynamic_cast<TAccessibleSource *>(Object);
    return source ? source->CreateAccessible() : nullptr;
}

// Declared ahead because Forward has to install it again.
void SpeakTextChanges(QAccessibleEvent *Event);

// A handler that was there before the library's, if any.
QAccessible::UpdateHandler &NextHandler()
{
    // One pointer for the whole process, set by InstallAccessibility; null means that events go to
    // the bridge.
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
    // With the handler still installed, updateAccessibility would call it again and never end. It
    // is taken out for this one call and put back at once, or later changes would go out unspoken.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(Event);
    QAccessible::installUpdateHandler(SpeakTextChanges);
}

// Text controls report their changes with the text they show; the bridge
// passes that text on as it is, so it is spoken here first.
void SpeakTextChanges(QAccessibleEvent *Event)
{
    QAccessibleInterface *source = Event->accessibleInterface();
    switch (Event->type()) {
    // The event is built anew with spoken text and the same position, which still counts screen
    // characters: an escape picture typed at 3 is reported as "escape" at 3. It lives on the
    // stack, which is enough because Forward is done with it on return.
    case QAccessible::TextInserted: {
        const auto *change = static_cast<QAccessibleTextInsertEvent *>(Event);
        QAccessibleTextInsertEvent spoken(source, change->changePosition(), SpokenText(change->textInserted()));
        Forward(&spoken);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *change = static_cast<QAccessibleTextRemoveEvent *>(Event);
        QAccessibleTextRemoveEvent spoken(source, change->changePosition(), SpokenText(change->textRemoved()));
        Forward(&spoken);
        return;
    }
    // A change in place carries both the old and the new text, and both are spoken.
    case QAccessible::TextUpdated: {
        const auto *change = static_cast<QAccessibleTextUpdateEvent *>(Event);
        QAccessibleTextUpdateEvent spoken(source, change->changePosition(), SpokenText(change->textRemoved()),
                                          SpokenText(change->textInserted()));
        Forward(&spoken);
        return;
    }
    // Other events, such as those for focus or caret, go on unchanged.
    default:
        Forward(Event);
        return;
    }
}

} // namespace

// "1", an escape picture, a carriage return picture and "2" become "1 escape carriage return 2".
QString SpokenText(const QString &Shown)
{
    QString spoken;
    spoken.reserve(Shown.size());
    bool afterName = false;
    for (const QChar c : Shown) {
        const bool picture = IsControlPicture(c);
        const bool blank = c.isSpace();
        // A blank goes before a name and before the character after one, but not at the start of
        // the text nor where a blank or line break stands already. A line separator counts as
        // blank, so no blank is left at the end of the line.
        if ((picture || afterName) && !blank && !spoken.isEmpty() && !spoken.back().isSpace())
            spoken += QLatin1Char(' ');
        if (picture)
            spoken += ControlName(c);
        else
            spoken += c == QChar::LineSeparator ? QChar(u'\n') : c;
        afterName = picture;
    }
    return spoken;
}

// The new interface belongs to whoever receives it; handed to Qt through the factory, it is Qt's
// to delete.
QAccessibleInterface *CreateAccessibleFor(QLineEdit *Edit)
{
    return new TAccessibleEdit(Edit);
}

QAccessibleInterface *CreateAccessibleFor(QPlainTextEdit *Memo)
{
    return new TAccessibleMemo(Memo);
}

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
    return new QAccessibleWidget(Window, QAccessible::AlertMessage);
}

void InstallAccessibility()
{
    // Qt asks the newest factory first and ignores one it already has. Taking it out before
    // installing it moves it back to the front on a repeated call.
    QAccessible::removeFactory(LibraryInterface);
    QAccessible::installFactory(LibraryInterface);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(SpeakTextChanges);
    // On a repeated call the handler found is this one. Stored as the next handler, it would make
    // Forward call it without end.
    if (previous != SpeakTextChanges)
        NextHandler() = previous;
}

} // namespace Vcl
