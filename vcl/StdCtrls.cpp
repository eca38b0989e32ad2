#include "vcl/StdCtrls.h"

#include "vcl/Widgets.h"

#include <QAbstractEventDispatcher>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

QLabel *LabelOf(const TControl *Control)
{
    return static_cast<QLabel *>(Control->Widget());
}

// The ID box's widget. Qt's line edit lays out its whole text again for
// every character it takes (Qt 6 ignores the key compression it asks for),
// so a long burst, a barcode scanner's for one, costs more per character as
// it grows. Characters that arrive together are taken together instead,
// with one layout: each still goes through the key path on its own and in
// order, and the box takes them when the event loop has handled what the
// window system delivered with them and is about to wait for more (its
// dispatcher's aboutToBlock, which needs no event of its own, so a key that
// comes alone costs no more than before). What is waiting is taken first
// wherever the order could show: a key that is not plain text (Enter, Tab,
// Backspace...), a click, an input method's text, the focus leaving (a
// handler that opens a window), and every read or change of the box
// through TEdit.
class TEditWidget : public Vcl::TControlWidget<QLineEdit>
{
public:
    explicit TEditWidget(TWinControl *Control) : TControlWidget(Control)
    {
        // Without an event loop to wait on, every character is taken at once.
        if (const auto *loop = QAbstractEventDispatcher::instance())
            FBatching =
                bool(QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &TEditWidget::TakeWaiting));
    }

    // One key event with the text of them all, as Qt's own key compression
    // once gave it, so the line edit does for the batch what it does for a
    // typed character (the cursor stays lit while typing, for one).
    void TakeWaiting()
    {
        if (FWaiting.isEmpty())
            return;
        QKeyEvent batch(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, std::exchange(FWaiting, QString()));
        QLineEdit::keyPressEvent(&batch);
    }

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        if (!IsPlainText(*Event) && !IsModifier(*Event))
            TakeWaiting();
        TControlWidget::keyPressEvent(Event);
    }

    void TakeKeyEvent(QKeyEvent *Event) override
    {
        if (IsModifier(*Event)) {
            QLineEdit::keyPressEvent(Event);
            return;
        }
        if (!FBatching || !IsPlainText(*Event) || isReadOnly() || !hasFocus()) {
            TakeWaiting();
            QLineEdit::keyPressEvent(Event);
            return;
        }
        FWaiting += Event->text();
        Event->accept();
    }

    void inputMethodEvent(QInputMethodEvent *Event) override
    {
        TakeWaiting();
        TControlWidget::inputMethodEvent(Event);
    }

    void mousePressEvent(QMouseEvent *Event) override
    {
        TakeWaiting();
        QLineEdit::mousePressEvent(Event);
    }

    void focusOutEvent(QFocusEvent *Event) override
    {
        TakeWaiting();
        TControlWidget::focusOutEvent(Event);
    }

private:
    // Shift, Ctrl and their kind, pressed on their own: a reader holds
    // Shift for capitals, and they change nothing in the box.
    static bool IsModifier(const QKeyEvent &Event)
    {
        switch (Event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return Event.text().isEmpty();
        default:
            return false;
        }
    }

    // Text typed without Ctrl, Alt or Meta, all of it printable: what the
    // line edit would only insert.
    static bool IsPlainText(const QKeyEvent &Event)
    {
        const QString text = Event.text();
        if (text.isEmpty() || (Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    }

    QString FWaiting;
    bool FBatching = false;
};

// The ID box's widget, with every character that waits for it taken.
QLineEdit *EditOf(const TControl *Control)
{
    auto *edit = static_cast<TEditWidget *>(Control->Widget());
    edit->TakeWaiting();
    return edit;
}

QPlainTextEdit *MemoOf(const TControl *Control)
{
    return static_cast<QPlainTextEdit *>(Control->Widget());
}

class TMemoWidget : public Vcl::TControlWidget<QPlainTextEdit>
{
public:
    explicit TMemoWidget(TMemo *Memo) : TControlWidget(Memo), FMemo(Memo) {}

protected:
    void TakeKeyEvent(QKeyEvent *Event) override
    {
        const bool isReturn = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
        if (isReturn && !FMemo->GetWantReturns()) {
            Event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(Event);
    }

private:
    TMemo *FMemo;
};

// The lines of a memo, kept in its widget's document: one paragraph a line,
// and an empty paragraph at the end for the line break after the last line.
class TMemoStrings : public TStrings
{
public:
    explicit TMemoStrings(QPlainTextEdit *Edit) : FEdit(Edit) {}

    int Count() const override
    {
        const QTextDocument *document = FEdit->document();
        const bool endsWithBreak = document->lastBlock().length() <= 1;
        return document->blockCount() - (endsWithBreak ? 1 : 0);
    }

    AnsiString Get(int Index) const override
    {
        CheckIndex(Index);
        const QString shown = FEdit->document()->findBlockByNumber(Index).text();
        return Vcl::FromUnicode(Vcl::WithoutControlPictures(shown));
    }

    void Add(const AnsiString &S) override { Append(Vcl::ToUnicode(S)); }

    void Clear() override { FEdit->clear(); }

    // Appends Text as the last line, then moves the caret behind it and
    // scrolls it into view. Cheap however long the list is: the document
    // inserts at its end without touching earlier lines, and appends are
    // kept out of the undo history so that it does not grow with them.
    void Append(const QString &Text)
    {
        QTextDocument *document = FEdit->document();
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        if (cursor.block().length() > 1)
            cursor.insertBlock();
        InsertShown(cursor, Vcl::WithControlPictures(Text));
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        document->setUndoRedoEnabled(true);
        FEdit->setTextCursor(cursor);
        FEdit->ensureCursorVisible();
    }

private:
    // Inserts Shown with its control pictures in their own colour.
    static void InsertShown(QTextCursor &Cursor, const QString &Shown)
    {
        QTextCharFormat picture;
        picture.setForeground(Vcl::ControlPictureColor(QPalette::Base));
        qsizetype done = 0;
        for (const Vcl::TTextRun &run : Vcl::ControlPictureRuns(Shown)) {
            Cursor.insertText(Shown.mid(done, run.Start - done), QTextCharFormat());
            Cursor.insertText(Shown.mid(run.Start, run.Length), picture);
            done = run.Start + run.Length;
        }
        Cursor.insertText(Shown.mid(done), QTextCharFormat());
    }

    QPlainTextEdit *FEdit;
};

} // namespace

TLabel::TLabel(TComponent *AOwner) : TControl(AOwner)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(false);
    SetWidget(label);
    SetBounds(0, 0, 65, 13);
}

AnsiString TLabel::GetCaption() const
{
    return Vcl::FromUnicode(LabelOf(this)->text());
}

void TLabel::SetCaption(const AnsiString &Value)
{
    SetCaptionText(Vcl::ToUnicode(Value));
}

void TLabel::SetCaptionText(const QString &Value)
{
    LabelOf(this)->setText(Value);
    AdjustSize();
}

void TLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize) {
        FitText();
        return;
    }
    QLabel *label = LabelOf(this);
    ApplyLabelFont(Vcl::FittedToClassicWidth(Vcl::ToQFont(*Font), label->text()));
    const QFontMetrics metrics(label->font());
    const auto fit = [](int Size) { return std::min(Size, MaxCoordinate); };
    SetBounds(GetLeft(), GetTop(), fit(metrics.horizontalAdvance(label->text())), fit(metrics.height()));
}

void TLabel::ApplyBounds()
{
    TControl::ApplyBounds();
    if (!FAutoSize)
        FitText();
}

void TLabel::FitText()
{
    const QString text = LabelOf(this)->text();
    ApplyLabelFont(Vcl::CondensedToFit(Vcl::FittedToClassicWidth(Vcl::ToQFont(*Font), text), text, GetWidth()));
}

void TLabel::ApplyLabelFont(const QFont &Fitted)
{
    QLabel *label = LabelOf(this);
    if (Fitted == Vcl::ToQFont(*Font) && GetParentFont())
        label->setFont(QFont()); // the parent's, as it changes
    else
        label->setFont(Fitted);
}

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner)
{
    auto *edit = new TEditWidget(this);
    edit->setMaxLength(std::numeric_limits<int>::max());
    SetWidget(edit);
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

AnsiString TEdit::GetText() const
{
    return Vcl::FromUnicode(Vcl::WithoutControlPictures(EditOf(this)->text()));
}

void TEdit::SetText(const AnsiString &Value)
{
    SetTextText(Vcl::ToUnicode(Value));
}

void TEdit::SetTextText(const QString &Value)
{
    EditOf(this)->setText(Vcl::WithControlPictures(Value));
}

void TEdit::SetMaxLength(int Value)
{
    FMaxLength = Value < 0 ? 0 : Value;
    EditOf(this)->setMaxLength(FMaxLength > 0 ? FMaxLength : std::numeric_limits<int>::max());
}

bool TEdit::GetReadOnly() const
{
    return EditOf(this)->isReadOnly();
}

void TEdit::SetReadOnly(bool Value)
{
    EditOf(this)->setReadOnly(Value);
}

void TEdit::SelectAll()
{
    EditOf(this)->selectAll();
}

void TEdit::DoEnter(bool ByMouse)
{
    if (FAutoSelect && !ByMouse)
        SelectAll();
}

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner), FLines(CreateWidget()), Lines(FLines.get())
{
    SetScrollBars(ssNone);
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
}

std::unique_ptr<TStrings> TMemo::CreateWidget()
{
    auto *memo = new TMemoWidget(this);
    memo->setTabChangesFocus(true);
    memo->setWordWrapMode(QTextOption::WrapAnywhere);
    SetWidget(memo);
    return std::make_unique<TMemoStrings>(memo);
}

TMemo::~TMemo() = default;

void TMemo::SystemColoursChanged()
{
    TWinControl::SystemColoursChanged();
    auto *edit = qobject_cast<QPlainTextEdit *>(Widget());
    if (!edit)
        return;
    // The runs of control pictures, found first: colouring them changes
    // the fragments being walked.
    QTextDocument *document = edit->document();
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment();
                fragment.isValid() && !fragment.text().isEmpty() && Vcl::IsControlPicture(fragment.text().front()))
                runs.emplace_back(fragment.position(), fragment.length());
    QTextCharFormat picture;
    picture.setForeground(Vcl::ControlPictureColor(QPalette::Base));
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    for (const auto &[start, length] : runs) {
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(picture);
    }
    document->setUndoRedoEnabled(undo);
}

void TMemo::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    const bool vertical = Value == ssVertical || Value == ssBoth;
    const bool horizontal = Value == ssHorizontal || Value == ssBoth;
    MemoOf(this)->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    MemoOf(this)->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    MemoOf(this)->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TMemo::GetReadOnly() const
{
    return MemoOf(this)->isReadOnly();
}

void TMemo::SetReadOnly(bool Value)
{
    MemoOf(this)->setReadOnly(Value);
}

void TMemo::SetLinesUtf8(const std::vector<std::string> &Items)
{
    auto *lines = static_cast<TMemoStrings *>(FLines.get());
    lines->Clear();
    for (const std::string &item : Items)
        lines->Append(Vcl::FromUtf8(item));
}
