#pragma once

// The standard controls: labels, single-line edit boxes and memos.

#include "vcl/Controls.h"

#include <string>
#include <vector>

class TLabel : public TControl
{
public:
    explicit TLabel(TComponent *AOwner);
    const char *ClassName() const override { return "TLabel"; }

    AnsiString GetCaption() const;
    void SetCaption(const AnsiString &Value);
    void SetCaptionText(const QString &Value);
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
    // text wider than the label is condensed to fit, where its font allows.
    // A substitute for the classic font is fitted to the classic text's
    // width first, as designed.
    void AdjustSize();
    void FitText();
    void ApplyLabelFont(const QFont &Fitted);

    bool FAutoSize = true;
};

class TEdit : public TWinControl
{
public:
    explicit TEdit(TComponent *AOwner);
    const char *ClassName() const override { return "TEdit"; }

    AnsiString GetText() const;
    void SetText(const AnsiString &Value);
    void SetTextText(const QString &Value);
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
    bool FAutoSelect = true;
    int FMaxLength = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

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

protected:
    void SystemColoursChanged() override;

private:
    // Creates the memo's widget; gives the lines that live in it.
    std::unique_ptr<TStrings> CreateWidget();

    std::unique_ptr<TStrings> FLines;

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
