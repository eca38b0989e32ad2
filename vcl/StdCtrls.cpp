/*
 * Implements the label, edit and memo controls as thin fronts over widgets that the widgetset
 * creates. Each constructor sets its handle first, because the setters and size calls after it
 * already reach the widget through that handle. Text goes to the widgets in UTF-8, and the
 * AnsiString members convert on the way in and out. The label keeps its own copy of the caption,
 * while the edit and memo read their text back from the widget.
 */
#include "vcl/StdCtrls.h"

#include "vcl/Widgetset.h"

#include <algorithm>

TLabel::TLabel(TComponent *AOwner) : TControl(AOwner)
{
    SetHandle(Vcl::Widgetset().CreateLabel(*this));
    SetBounds(0, 0, 65, 13);
}

Vcl::TWSLabel &TLabel::LabelHandle() const
{
    // The cast is unchecked: it relies on the constructor having stored what CreateLabel returned.
    return static_cast<Vcl::TWSLabel &>(*Handle());
}

AnsiString TLabel::GetCaption() const
{
    return Utf8ToAnsi(FCaption);
}

void TLabel::SetCaption(const AnsiString &Value)
{
    SetCaptionUtf8(AnsiToUtf8(Value));
}

void TLabel::SetCaptionUtf8(const std::string &Value)
{
    // The UTF-8 original is kept, so reading the caption converts from it and not from an earlier
    // conversion.
    FCaption = Value;
    LabelHandle().SetCaption(Value);
    AdjustSize();
}

void TLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::AdjustSize()
{
    // Without automatic sizing the bounds stay as they are, and only the widget is fitted to the
    // present width.
    if (!FAutoSize) {
        LabelHandle().FitToWidth(GetWidth());
        return;
    }
    const TSize size = LabelHandle().AutoSized();
    // A negative measurement becomes 0, and one beyond MaxCoordinate is cut to it.
    const auto fit = [](int Size) { return std::clamp(Size, 0, MaxCoordinate); };
    SetBounds(GetLeft(), GetTop(), fit(size.Width), fit(size.Height));
}

void TLabel::ApplyBounds()
{
    TControl::ApplyBounds();
    if (!FAutoSize)
        LabelHandle().FitToWidth(GetWidth());
}

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner)
{
    SetHandle(Vcl::Widgetset().CreateEdit(*this));
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

Vcl::TWSEdit &TEdit::EditHandle() const
{
    return static_cast<Vcl::TWSEdit &>(*Handle());
}

AnsiString TEdit::GetText() const
{
    return Utf8ToAnsi(EditHandle().Text());
}

void TEdit::SetText(const AnsiString &Value)
{
    SetTextUtf8(AnsiToUtf8(Value));
}

void TEdit::SetTextUtf8(const std::string &Value)
{
    EditHandle().SetText(Value);
}

void TEdit::SetMaxLength(int Value)
{
    // A negative limit counts as 0, so -5 is stored and passed on as 0.
    FMaxLength = Value < 0 ? 0 : Value;
    EditHandle().SetMaxLength(FMaxLength);
}

bool TEdit::GetReadOnly() const
{
    return EditHandle().ReadOnly();
}

void TEdit::SetReadOnly(bool Value)
{
    EditHandle().SetReadOnly(Value);
}

void TEdit::SelectAll()
{
    EditHandle().SelectAll();
}

void TEdit::DoEnter(bool ByMouse)
{
    // A box that the keyboard or the program brings the focus to selects
    // its text, so that what is typed next replaces it; a click does not.
    if (FAutoSelect && !ByMouse)
        SelectAll();
}

int TMemoLines::Count() const
{
    return FMemo.MemoHandle().LineCount();
}

AnsiString TMemoLines::Get(int Index) const
{
    CheckIndex(Index);
    return Utf8ToAnsi(FMemo.MemoHandle().Line(Index));
}

void TMemoLines::Add(const AnsiString &S)
{
    FMemo.MemoHandle().AddLine(AnsiToUtf8(S));
}

void TMemoLines::Clear()
{
    FMemo.MemoHandle().Clear();
}

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner), FLines(*this), Lines(&FLines)
{
    SetHandle(Vcl::Widgetset().CreateMemo(*this));
    // Going through the setters brings field and widget to the same starting values.
    SetScrollBars(ssNone);
    SetWordWrap(true);
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
}

TMemo::~TMemo() = default;

Vcl::TWSMemo &TMemo::MemoHandle() const
{
    return static_cast<Vcl::TWSMemo &>(*Handle());
}

void TMemo::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    MemoHandle().SetScrollBars(Value);
}

void TMemo::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    MemoHandle().SetWordWrap(Value);
}

bool TMemo::GetReadOnly() const
{
    return MemoHandle().ReadOnly();
}

void TMemo::SetReadOnly(bool Value)
{
    MemoHandle().SetReadOnly(Value);
}

void TMemo::SetLinesUtf8(const std::vector<std::string> &Items)
{
    // Clearing first makes this a replacement, so an empty list leaves the memo empty. The items
    // skip the ANSI conversion that TMemoLines::Add makes.
    MemoHandle().Clear();
    for (const std::string &item : Items)
        MemoHandle().AddLine(item);
}
