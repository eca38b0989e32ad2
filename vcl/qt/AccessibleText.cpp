/*
 * Answers assistive technology's questions about a line edit or a plain text edit in offsets of
 * the spoken text, while the widgets know only the text they show. TAccessibleText takes the
 * calls, turns spoken offsets into shown ones through a cached TSpokenText, and hands them to
 * virtual methods that TAccessibleEdit and TAccessibleMemo carry out on their widgets. Offsets
 * that come back are turned into spoken ones before they leave, so the two derived classes deal in
 * shown offsets. The CreateAccessibleFor functions pick the class by the type of widget.
 */
#include "vcl/qt/Accessibility.h"

#include "vcl/qt/SpokenText.h"
#include "vcl/qt/Text.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <optional>
#include <utility>

namespace Vcl {
namespace {

// The text has no attributes: it is one run, from its start to its end.
// Qt's own line edit answers an empty run at the offset asked for, which
// Orca 43 joins into the line it speaks one character short ("ID input bo
// selected", "carriage retur").
QString NoAttributes(const QAccessibleTextInterface &Text, int *Start, int *End)
{
    *Start = 0;
    *End = Text.characterCount();
    return {};
}

// A view of a text that only answers what Qt's own boundary rules ask:
// the text itself, one unit per character on the screen.
class TShownView : public QAccessibleTextInterface
{
public:
    explicit TShownView(QString Text) : FText(std::move(Text)) {}

    // The interface gives an end offset where mid wants a length: 2 and 5 ask for three characters
    // from offset 2.
    QString text(int Start, int End) const override { return FText.mid(Start, End - Start); }
    int characterCount() const override { return int(FText.size()); }
    // No widget stands behind this view, so caret, selection and geometry have fixed answers:
    // nothing selected, caret at 0, no rectangle, and no offset under a point.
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
    QString attributes(int, int *Start, int *End) const override { return NoAttributes(*this, Start, End); }

private:
    QString FText;
};

// What the text controls share. Assistive technology reads the spoken text
// and indexes it by its offsets (Orca 51 takes a character from the text
// around it by offset), so every offset here is one into the spoken text: a
// control block is its name, one character to step over, and the caret,
// the selection and places on the screen are told in the same offsets.
class TAccessibleText : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface,
                        public TOwnInterface,
                        public TSpokenOffsets
{
public:
    // The role is EditableText for a read-only widget too; state() is what tells the two apart.
    explicit TAccessibleText(QWidget *Widget) : QAccessibleWidget(Widget, QAccessible::EditableText) {}

    // Each base interface has its own place within the object, so the pointer is cast to the very
    // base asked for before it becomes a void pointer. A plain "this" would make the caller use
    // the wrong part of the object. Other types are left to QAccessibleWidget.
    void *interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (Type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QString text(QAccessible::Text Type) const override
    {
        // The value is the same spoken text that text(Start, End) cuts from, so offsets found in
        // one hold in the other.
        if (Type == QAccessible::Value)
            return Spoken().Text();
        return QAccessibleWidget::text(Type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        // readOnly and editable are set as opposites from one answer, so they cannot contradict
        // each other.
        state.readOnly = ReadOnly();
        state.editable = !state.readOnly;
        return state;
    }

    int characterCount() const override { return Spoken().Length(); }

    QString text(int Start, int End) const override
    {
        // A negative start and an empty or reversed range give an empty string; an End beyond the
        // text is cut off by mid.
        if (Start < 0 || End <= Start)
            return {};
        return Spoken().Text().mid(Start, End - Start);
    }

    int cursorPosition() const override { return Spoken().SpokenOffset(ShownCursor()); }
    // Anchor and caret at the same place make an empty selection, so this also drops what was
    // selected.
    void setCursorPosition(int Position) override { SetShownSelection(ToShown(Position), ToShown(Position)); }

    // Index 0 is the one selection there can be. For another index, or with nothing selected, both
    // ends stay 0.
    void selection(int Index, int *Start, int *End) const override
    {
        *Start = *End = 0;
        const std::pair<int, int> shown = ShownSelection();
        if (Index != 0 || shown.second <= shown.first)
            return;
        *Start = Spoken().SpokenOffset(shown.first);
        *End = Spoken().SpokenOffset(shown.second);
    }

    void setSelection(int Index, int Start, int End) override
    {
        // Start becomes the anchor and End the caret, so a caller can select backwards by giving
        // the larger offset first.
        if (Index == 0)
            SetShownSelection(ToShown(Start), ToShown(End));
    }

    // With a single selection to offer, adding one replaces the one there was.
    void addSelection(int Start, int End) override { setSelection(0, Start, End); }
    int selectionCount() const override
    {
        const std::pair<int, int> shown = ShownSelection();
        return shown.second > shown.first ? 1 : 0;
    }
    void removeSelection(int Index) override
    {
        // Putting the caret where it already is clears the selection and leaves the caret in
        // place.
        if (Index == 0)
            setCursorPosition(cursorPosition());
    }

    QRect characterRect(int Offset) const override
    {
        // The offset just past the last character is a valid caret position but holds no
        // character, so it gets no rectangle.
        if (Offset < 0 || Offset >= characterCount())
            return {};
        return ShownCharacterRect(ToShown(Offset));
    }

    int offsetAtPoint(const QPoint &Point) const override
    {
        const int shown = ShownOffsetAt(Point);
        // A negative answer means no offset under the point and must not go through the mapping,
        // which is for real offsets.
        return shown < 0 ? -1 : Spoken().SpokenOffset(shown);
    }

    void scrollToSubstring(int Start, int End) override { ScrollToShown(ToShown(Start), ToShown(End)); }

    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        // An offset of -2 stands for the caret, as in IAccessible2; the two methods below read it
        // the same way.
        return SpokenUnit(UnitAt(Offset == -2 ? cursorPosition() : Offset, Type), Start, End);
    }

    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        const std::pair<int, int> at = UnitAt(Offset == -2 ? cursorPosition() : Offset, Type);
        // The unit before is the one that holds the character just ahead of this unit: for a unit
        // at 4..7 the second lookup is at offset 3. A unit that starts at 0, or a lookup that
        // found none (-1), has nothing before it.
        return SpokenUnit(at.first > 0 ? UnitAt(at.first - 1, Type) : std::pair(-1, -1), Start, End);
    }

    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start, int *End) const override
    {
        const std::pair<int, int> at = UnitAt(Offset == -2 ? cursorPosition() : Offset, Type);
        // A unit's end is exclusive, so it is also where the next one starts: after 4..7 the
        // lookup is at 7. Once the end reaches the character count, nothing follows.
        const bool last = at.first < 0 || at.second >= characterCount();
        return SpokenUnit(last ? std::pair(-1, -1) : UnitAt(at.second, Type), Start, End);
    }

    QString attributes(int, int *Start, int *End) const override { return NoAttributes(*this, Start, End); }

    // Deleting is replacing with an empty text.
    void deleteText(int Start, int End) override { ReplaceShown(ToShown(Start), ToShown(End), {}); }
    void insertText(int Offset, const QString &Text) override
    {
        // Both ends are the same offset, so the range is empty and nothing is removed. The text
        // goes through WithControlPictures first, since ReplaceShown expects it in its shown form.
        ReplaceShown(ToShown(Offset), ToShown(Offset), WithControlPictures(Text));
    }
    void replaceText(int Start, int End, const QString &Text) override
    {
        ReplaceShown(ToShown(Start), ToShown(End), WithControlPictures(Text));
    }

    int SpokenOffset(int Shown) const override { return Spoken().SpokenOffset(Shown); }

    QString SpokenBetween(int ShownStart, int ShownEnd) const override
    {
        // Both ends are mapped before the length is taken, because a shown range and its spoken
        // words can differ in length.
        const int start = Spoken().SpokenOffset(ShownStart);
        return Spoken().Text().mid(start, Spoken().SpokenOffset(ShownEnd) - start);
    }

protected:
    // The widget's whole text as it shows it, control pictures and all.
    virtual QString ShownText() const = 0;
    virtual int ShownCursor() const = 0;
    virtual std::pair<int, int> ShownSelection() const = 0;
    // Selects from Anchor to Position; the caret goes to Position.
    virtual void SetShownSelection(int Anchor, int Position) = 0;
    // The rectangle is in screen coordinates; both implementations map it from their widget before
    // returning.
    virtual QRect ShownCharacterRect(int Shown) const = 0;
    // Point is in screen coordinates. A negative result means no offset there.
    virtual int ShownOffsetAt(const QPoint &Point) const = 0;
    virtual void ScrollToShown(int Start, int End) = 0;
    // The shown start and end of the unit of Type (word, line...) that
    // holds shown offset Shown; -1, -1 where there is none.
    virtual std::pair<int, int> ShownUnitAt(int Shown, QAccessible::TextBoundaryType Type) const = 0;
    virtual bool ReadOnly() const = 0;
    // Shown must already be in its shown form. Equal Start and End insert, and an empty Shown
    // deletes.
    virtual void ReplaceShown(int Start, int End, const QString &Shown) = 0;

    static int AdvanceOf(const QFontMetrics &Metrics, const QString &Character)
    {
        return Character.isEmpty() ? 0 : Metrics.horizontalAdvance(Character);
    }

private:
    // Made again only when the text has changed: a screen reader asks many
    // questions of one text.
    const TSpokenText &Spoken() const
    {
        const QString shown = ShownText();
        // The text is fetched and compared on each call, so no change signal is needed to keep the
        // cache right. The test of FSpoken matters for the first call on an empty widget: its text
        // equals the still empty FSpokenFrom, and without the test an empty optional would be
        // read. The returned reference is good until a later call finds other text.
        if (!FSpoken || shown != FSpokenFrom) {
            FSpokenFrom = shown;
            FSpoken.emplace(shown);
        }
        return *FSpoken;
    }

    int ToShown(int Offset) const { return Spoken().ShownOffset(Offset); }

    // A character is a shown character's words, or a blank between them;
    // other units are the shown text's, in spoken offsets.
    std::pair<int, int> UnitAt(int Offset, QAccessible::TextBoundaryType Type) const
    {
        // Characters are cut by TSpokenText and not by the widget, because one shown character may
        // be spoken as several.
        if (Type == QAccessible::CharBoundary)
            return Spoken().CharacterAt(Offset);
        // An offset equal to the character count is let through: the caret stands there at the end
        // of the text.
        if (Offset < 0 || Offset > characterCount())
            return {-1, -1};
        const std::pair<int, int> shown = ShownUnitAt(ToShown(Offset), Type);
        if (shown.first < 0)
            return {-1, -1};
        return {Spoken().SpokenOffset(shown.first), Spoken().SpokenOffset(shown.second)};
    }

    // Hands out the unit's offsets and its text. The pair -1, -1 reaches the caller unchanged,
    // with an empty string, as the sign that there is no such unit.
    QString SpokenUnit(std::pair<int, int> Unit, int *Start, int *End) const
    {
        *Start = Unit.first;
        *End = Unit.second;
        return Unit.first < 0 ? QString() : text(Unit.first, Unit.second);
    }

    // The shown text that FSpoken was made from. Both are mutable because const queries fill them.
    mutable QString FSpokenFrom;
    mutable std::optional<TSpokenText> FSpoken;
};

// Answers for a line edit. Shown offsets are the edit's own offsets into its text, so most
// questions go straight to it.
class TAccessibleEdit : public TAccessibleText
{
public:
    explicit TAccessibleEdit(QLineEdit *Edit) : TAccessibleText(Edit) {}

protected:
    QString ShownText() const override { return Edit()->text(); }
    int ShownCursor() const override { return Edit()->cursorPosition(); }

    std::pair<int, int> ShownSelection() const override
    {
        // Without a selection selectionStart() is -1, so the empty range 0, 0 is given instead,
        // which the base class takes as nothing selected.
        if (!Edit()->hasSelectedText())
            return {0, 0};
        const int start = Edit()->selectionStart();
        return {start, start + Edit()->selectionLength()};
    }

    void SetShownSelection(int Anchor, int Position) override
    {
        // The length carries the direction: anchor 5 and position 2 give setSelection(5, -3),
        // which selects 2..5 and leaves the caret at 2.
        if (Anchor == Position)
            Edit()->setCursorPosition(Position);
        else
            Edit()->setSelection(Anchor, Position - Anchor);
    }

    QRect ShownCharacterRect(int Shown) const override
    {
        const QString text = Edit()->text();
        if (Shown < 0 || Shown >= text.size())
            return {};
        // From the caret, which the box places for its scrolling and margins.
        const QFontMetrics metrics(Edit()->font());
        const int caret = Edit()->cursorPosition();
        const QRect caretRect = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The character's place is the caret's, moved by the difference between the widths of the
        // text before each. With characters 10 pixels wide, the caret at offset 3 and x 100,
        // offset 5 lies at 100 + 50 - 30 = 120; offsets before the caret come out to its left.
        const int x =
            caretRect.center().x() + AdvanceOf(metrics, text.left(Shown)) - AdvanceOf(metrics, text.left(caret));
        const QRect rect(x, caretRect.top(), AdvanceOf(metrics, text.mid(Shown, 1)), caretRect.height());
        return QRect(Edit()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int ShownOffsetAt(const QPoint &Point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(Point));
    }

    void ScrollToShown(int Start, int End) override
    {
        // The edit keeps its caret in view, so going to Start last is what brings Start into view.
        // The caret stays there.
        Edit()->setCursorPosition(End);
        Edit()->setCursorPosition(Start);
    }

    std::pair<int, int> ShownUnitAt(int Shown, QAccessible::TextBoundaryType Type) const override
    {
        int start = -1;
        int end = -1;
        // Qt's base class finds the unit in a temporary view of the shown text. Its offsets are
        // kept and the string it returns is dropped, since the caller reads the words from the
        // spoken text.
        TShownView(Edit()->text()).textAtOffset(Shown, Type, &start, &end);
        return {start, end};
    }

    bool ReadOnly() const override { return Edit()->isReadOnly(); }

    void ReplaceShown(int Start, int End, const QString &Shown) override
    {
        // text() returns a copy; the range is replaced in that copy, which then becomes the edit's
        // whole text.
        Edit()->setText(Edit()->text().replace(Start, End - Start, Shown));
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit *Edit() const { return static_cast<QLineEdit *>(widget()); }
};

// Answers for a plain text edit through text cursors. Shown offsets are document positions, where
// a paragraph break counts as one: in "ab", break, "c", the c is at 3.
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

protected:
    QString ShownText() const override
    {
        // selectedText() marks paragraph breaks with a separator character of its own. Changing
        // each into a newline is one for one, so offsets into the text remain document positions.
        return CursorFor(0, ShownLength()).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    int ShownCursor() const override { return Memo()->textCursor().position(); }

    std::pair<int, int> ShownSelection() const override
    {
        const QTextCursor cursor = Memo()->textCursor();
        if (!cursor.hasSelection())
            return {0, 0};
        // These are in ascending order even when the selection was made backwards; the caret's
        // side is told by ShownCursor.
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

    // textCursor() only gives out copies, so a new selection takes effect by setting a whole
    // cursor.
    void SetShownSelection(int Anchor, int Position) override { Memo()->setTextCursor(CursorFor(Anchor, Position)); }

    QRect ShownCharacterRect(int Shown) const override
    {
        if (Shown < 0 || Shown >= ShownLength())
            return {};
        const QRect caret = Memo()->cursorRect(CursorFor(Shown, Shown));
        // A cursor's rectangle gives the place and height but not the character's width, which is
        // measured from the one character selected.
        const QRect rect(
            caret.topLeft(),
            QSize(AdvanceOf(Memo()->fontMetrics(), CursorFor(Shown, Shown + 1).selectedText()), caret.height()));
        // cursorRect works in the viewport's coordinates, not the memo's, so the viewport does the
        // mapping, here and in ShownOffsetAt.
        return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int ShownOffsetAt(const QPoint &Point) const override
    {
        return Memo()->cursorForPosition(Memo()->viewport()->mapFromGlobal(Point)).position();
    }

    void ScrollToShown(int Start, int) override
    {
        // ensureCursorVisible follows the memo's own cursor, so that cursor is lent to Start and
        // then put back with its selection.
        const QTextCursor keep = Memo()->textCursor();
        Memo()->setTextCursor(CursorFor(Start, Start));
        Memo()->ensureCursorVisible();
        Memo()->setTextCursor(keep);
    }

    std::pair<int, int> ShownUnitAt(int Shown, QAccessible::TextBoundaryType Type) const override
    {
        // A cursor refuses a position outside the document and would stay at 0, so without this
        // check the answer would be the unit at the start of the text.
        if (Shown < 0 || Shown > ShownLength())
            return {-1, -1};
        const QPair<int, int> unit = QAccessible::qAccessibleTextBoundaryHelper(CursorFor(Shown, Shown), Type);
        return {unit.first, unit.second};
    }

    bool ReadOnly() const override { return Memo()->isReadOnly(); }

    // Inserting at a cursor first removes what it has selected, so one call serves to insert,
    // replace and delete. The cursor is a temporary one that edits the document directly.
    void ReplaceShown(int Start, int End, const QString &Shown) override { CursorFor(Start, End).insertText(Shown); }

private:
    QPlainTextEdit *Memo() const { return static_cast<QPlainTextEdit *>(widget()); }

    int ShownLength() const
    {
        // The last position a cursor can reach equals the length of the text: 0 for an empty memo.
        QTextCursor cursor(Memo()->document());
        cursor.movePosition(QTextCursor::End);
        return cursor.position();
    }

    // A fresh cursor with its anchor at Start and its position at End; the memo's own cursor is
    // untouched. Start may be the larger, which selects backwards.
    QTextCursor CursorFor(int Start, int End) const
    {
        QTextCursor cursor(Memo()->document());
        cursor.setPosition(Start);
        cursor.setPosition(End, QTextCursor::KeepAnchor);
        return cursor;
    }
};

} // namespace

// Makes a new object on each call; nothing here keeps it or deletes it.
QAccessibleInterface *CreateAccessibleFor(QLineEdit *Edit)
{
    return new TAccessibleEdit(Edit);
}

QAccessibleInterface *CreateAccessibleFor(QPlainTextEdit *Memo)
{
    return new TAccessibleMemo(Memo);
}

} // namespace Vcl
