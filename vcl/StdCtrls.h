#pragma once

// The standard controls: labels, single-line edit boxes and memos.

#include "vcl/Controls.h"

#include <string>
#include <vector>

namespace Vcl {
class TWSLabel;
class TWSEdit;
class TWSMemo;
} // namespace Vcl

class TLabel : public TControl
{
public:
    explicit TLabel(TComponent *AOwner);
    const char *ClassName() const override { return "TLabel"; }

    AnsiString GetCaption() const;
    void SetCaption(const AnsiString &Value);
    void SetCaptionUtf8(const std::string &Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    TProperty<&TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
    TProperty<&TLabel::GetAutoSize, &TLabel::SetAutoSize> AutoSize{this};

protected:
    void FontChanged() override { AdjustSize(); }
    // Labels are transparent: the parent's colour shows through.
    void ApplyColor() override {}

    void ApplyBounds() override;

private:
    // With AutoSize on, the label takes the size of its text; with it off,
    // the widgetset fits text wider than the label, where its font allows.
    void AdjustSize();
    Vcl::TWSLabel &LabelHandle() const;

    std::string FCaption; // UTF-8
    bool FAutoSize = true;
};

class TEdit : public TWinControl
{
public:
    explicit TEdit(TComponent *AOwner);
    const char *ClassName() const override { return "TEdit"; }

    AnsiString GetText() const;
    void SetText(const AnsiString &Value);
    void SetTextUtf8(const std::string &Value);
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool GetReadOnly() const;
    void SetReadOnly(bool Value);

    TProperty<&TEdit::GetText, &TEdit::SetText> Text{this};
    TProperty<&TEdit::GetAutoSelect, &TEdit::SetAutoSelect> AutoSelect{this};
    TProperty<&TEdit::GetMaxLength, &TEdit::SetMaxLength> MaxLength{this};
    TProperty<&TEdit::GetReadOnly, &TEdit::SetReadOnly> ReadOnly{this};
    TProperty<&TWinControl::GetImeName, &TWinControl::SetImeName> ImeName{this};

    void SelectAll();

protected:
    void DoEnter(bool ByMouse) override;

private:
    Vcl::TWSEdit &EditHandle() const;

    bool FAutoSelect = true;
    int FMaxLength = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo;

// The lines of a memo, kept in its native control.
class TMemoLines : public TStrings
{
public:
    explicit TMemoLines(TMemo &Memo) : FMemo(Memo) {}
    const char *ClassName() const override { return "TMemoLines"; }

    int Count() const override;
    AnsiString Get(int Index) const override;
    void Add(const AnsiString &S) override;
    void Clear() override;

private:
    TMemo &FMemo;
};

class TMemo : public TWinControl
{
public:
    explicit TMemo(TComponent *AOwner);
    ~TMemo() override;
    const char *ClassName() const override { return "TMemo"; }

    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool GetWantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool GetReadOnly() const;
    void SetReadOnly(bool Value);

    TProperty<&TMemo::GetScrollBars, &TMemo::SetScrollBars> ScrollBars{this};
    TProperty<&TMemo::GetWordWrap, &TMemo::SetWordWrap> WordWrap{this};
    TProperty<&TMemo::GetWantReturns, &TMemo::SetWantReturns> WantReturns{this};
    TProperty<&TMemo::GetReadOnly, &TMemo::SetReadOnly> ReadOnly{this};
    TProperty<&TWinControl::GetImeName, &TWinControl::SetImeName> ImeName{this};

private:
    friend class TMemoLines;
    Vcl::TWSMemo &MemoHandle() const;

    TMemoLines FLines;

public:
    // The lines of the memo; the text always ends with a line break after
    // the last of them.
    TStrings *const Lines;

    // Replaces the lines with text given in UTF-8, as a form description has it.
    void SetLinesUtf8(const std::vector<std::string> &Items);

private:
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
};
