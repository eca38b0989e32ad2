#include "vcl/qt/Handles.h"
#include "vcl/qt/QtWidgetset.h"
#include "vcl/qt/Widgets.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Vcl {

namespace {

class TQtLabel : public TQtHandle<TWSLabel>
{
public:
    explicit TQtLabel(TLabel &Label) : TQtHandle(new QLabel), FLabel(Label)
    {
        Text()->setTextFormat(Qt::PlainText);
        Text()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Text()->setWordWrap(false);
    }

    void SetCaption(const std::string &Utf8) override { Text()->setText(QString::fromStdString(Utf8)); }

    // A substitute for the classic font is fitted to the classic text's
    // width first, as designed.
    TSize AutoSized() override
    {
        ApplyLabelFont(FittedToClassicWidth(ToQFont(*FLabel.Font), Text()->text()));
        const QFontMetrics metrics(Text()->font());
        return {metrics.horizontalAdvance(Text()->text()), metrics.height()};
    }

    // Text wider than the label is condensed to fit, where its font allows.
    void FitToWidth(int Width) override
    {
        const QString text = Text()->text();
        ApplyLabelFont(CondensedToFit(FittedToClassicWidth(ToQFont(*FLabel.Font), text), text, Width));
    }

private:
    QLabel *Text() const { return static_cast<QLabel *>(Widget()); }

    void ApplyLabelFont(const QFont &Fitted)
    {
        if (Fitted == ToQFont(*FLabel.Font) && FLabel.GetParentFont())
            Text()->setFont(QFont()); // the parent's, as it changes
        else
            Text()->setFont(Fitted);
    }

    TLabel &FLabel;
};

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
class TEditWidget : public TControlWidget<QLineEdit>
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
        if (CopiesOrCuts(*Event)) {
            TakeWaiting();
            CopySelection(Event->matches(QKeySequence::Cut));
            Event->accept();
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

    // The menu's Copy and Cut copy as the keys do.
    void contextMenuEvent(QContextMenuEvent *Event) override
    {
        TakeWaiting();
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        for (QAction *action : menu->actions()) {
            const bool cut = action->objectName() == QLatin1String("edit-cut");
            if (!cut && action->objectName() != QLatin1String("edit-copy"))
                continue;
            action->disconnect(this);
            connect(action, &QAction::triggered, this, [this, cut] { CopySelection(cut); });
        }
        menu->exec(Event->globalPos());
    }

private:
    static bool CopiesOrCuts(const QKeyEvent &Event)
    {
        return Event.matches(QKeySequence::Copy) || Event.matches(QKeySequence::Cut);
    }

    // The selection leaves once, with the standard control pictures (a
    // second clipboard change for the same key is refused under Wayland);
    // a password box copies nothing, as Qt's own copy does.
    void CopySelection(bool Cut)
    {
        if (!hasSelectedText() || echoMode() != QLineEdit::Normal)
            return;
        CopyShownText(selectedText());
        if (Cut && !isReadOnly())
            del();
    }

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

class TQtEdit : public TQtWinHandle<TWSEdit>
{
public:
    explicit TQtEdit(TEdit &Edit) : TQtWinHandle(new TEditWidget(&Edit))
    {
        Box()->setMaxLength(std::numeric_limits<int>::max());
    }

    std::string Text() const override { return WithoutControlPictures(Box()->text()).toStdString(); }
    void SetText(const std::string &Utf8) override
    {
        Box()->setText(WithControlPictures(QString::fromStdString(Utf8)));
    }
    void SetMaxLength(int Value) override { Box()->setMaxLength(Value > 0 ? Value : std::numeric_limits<int>::max()); }
    bool ReadOnly() const override { return Box()->isReadOnly(); }
    void SetReadOnly(bool Value) override { Box()->setReadOnly(Value); }
    void SelectAll() override { Box()->selectAll(); }

private:
    // The ID box's widget, with every character that waits for it taken.
    QLineEdit *Box() const
    {
        auto *edit = static_cast<TEditWidget *>(Widget());
        edit->TakeWaiting();
        return edit;
    }
};

class TMemoWidget : public TControlWidget<QPlainTextEdit>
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

    // What Ctrl+C, the menu's Copy and a drag take of the list.
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(WithStandardPictures(textCursor().selection().toPlainText()));
        return data;
    }

private:
    TMemo *FMemo;
};

// The lines of a memo live in its widget's document: one paragraph a line,
// and an empty paragraph at the end for the line break after the last line.
class TQtMemo : public TQtWinHandle<TWSMemo>
{
public:
    explicit TQtMemo(TMemo &Memo) : TQtWinHandle(new TMemoWidget(&Memo))
    {
        FEdit = static_cast<QPlainTextEdit *>(Widget());
        FEdit->setTabChangesFocus(true);
        FEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    }

    int LineCount() const override
    {
        const QTextDocument *document = FEdit->document();
        const bool endsWithBreak = document->lastBlock().length() <= 1;
        return document->blockCount() - (endsWithBreak ? 1 : 0);
    }

    std::string Line(int Index) const override
    {
        const QString shown = FEdit->document()->findBlockByNumber(Index).text();
        return WithoutControlPictures(shown).toStdString();
    }

    void AddLine(const std::string &Utf8) override { Append(QString::fromStdString(Utf8)); }

    void Clear() override { FEdit->clear(); }

    void SetScrollBars(TScrollStyle Value) override
    {
        const bool vertical = Value == ssVertical || Value == ssBoth;
        const bool horizontal = Value == ssHorizontal || Value == ssBoth;
        FEdit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        FEdit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }

    void SetWordWrap(bool Value) override
    {
        FEdit->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

    bool ReadOnly() const override { return FEdit->isReadOnly(); }
    void SetReadOnly(bool Value) override { FEdit->setReadOnly(Value); }

    void SystemColoursChanged() override;

private:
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
        InsertShown(cursor, WithControlPictures(Text));
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        document->setUndoRedoEnabled(true);
        FEdit->setTextCursor(cursor);
        FEdit->ensureCursorVisible();
    }

    // Inserts Shown with its control pictures in their own colour.
    static void InsertShown(QTextCursor &Cursor, const QString &Shown)
    {
        QTextCharFormat picture;
        picture.setForeground(ControlPictureColor(QPalette::Base));
        qsizetype done = 0;
        for (const TTextRun &run : ControlPictureRuns(Shown)) {
            Cursor.insertText(Shown.mid(done, run.Start - done), QTextCharFormat());
            Cursor.insertText(Shown.mid(run.Start, run.Length), picture);
            done = run.Start + run.Length;
        }
        Cursor.insertText(Shown.mid(done), QTextCharFormat());
    }

    QPlainTextEdit *FEdit;
};

void TQtMemo::SystemColoursChanged()
{
    QPlainTextEdit *edit = FEdit;
    // The runs of control pictures, found first: colouring them changes
    // the fragments being walked.
    QTextDocument *document = edit->document();
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment();
                fragment.isValid() && !fragment.text().isEmpty() && IsControlPicture(fragment.text().front()))
                runs.emplace_back(fragment.position(), fragment.length());
    QTextCharFormat picture;
    picture.setForeground(ControlPictureColor(QPalette::Base));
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

} // namespace

std::unique_ptr<TWSLabel> TQtWidgetset::CreateLabel(TLabel &Label)
{
    return std::make_unique<TQtLabel>(Label);
}

std::unique_ptr<TWSEdit> TQtWidgetset::CreateEdit(TEdit &Edit)
{
    InstallAccessibility();
    return std::make_unique<TQtEdit>(Edit);
}

std::unique_ptr<TWSMemo> TQtWidgetset::CreateMemo(TMemo &Memo)
{
    InstallAccessibility();
    return std::make_unique<TQtMemo>(Memo);
}

} // namespace Vcl
