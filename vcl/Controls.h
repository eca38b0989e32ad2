#pragma once

// Controls: geometry, font, colour, focus, tab order and the key path.

#include "vcl/Classes.h"

#include <memory>
#include <string>

class TWinControl;
class TForm;

namespace Vcl {
class TWSControl;
class TWSWinControl;
enum class TFocusCause;
} // namespace Vcl

// Colours: $00BBGGRR, or a system colour that follows the style's palette.
using TColor = int;
constexpr TColor clSystemColor = int(0xFF000000);
constexpr TColor clWindow = int(0xFF000005);
constexpr TColor clWindowText = int(0xFF000008);
constexpr TColor clBtnFace = int(0xFF00000F);
constexpr TColor clBtnText = int(0xFF000012);
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

// A font's character set: the classic ones that a form description names.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int GB2312_CHARSET = 134;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

class TFont : public TObject
{
public:
    const char *ClassName() const override { return "TFont"; }

    // Heights beyond this many pixels are refused: no screen needs them,
    // and the toolkit would draw glyphs of that size.
    static constexpr int MaxHeight = 1000;

    AnsiString GetName() const { return FName; }
    void SetName(const AnsiString &Value);
    // Negative: the character height in pixels; positive: the cell height.
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    // In points at the screen's pixels per inch.
    int GetSize() const;
    void SetSize(int Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    int GetCharset() const { return FCharset; }
    void SetCharset(int Value);

    TProperty<&TFont::GetName, &TFont::SetName> Name{this};
    TProperty<&TFont::GetHeight, &TFont::SetHeight> Height{this};
    TProperty<&TFont::GetSize, &TFont::SetSize> Size{this};
    TProperty<&TFont::GetColor, &TFont::SetColor> Color{this};
    TProperty<&TFont::GetStyle, &TFont::SetStyle> Style{this};
    TProperty<&TFont::GetCharset, &TFont::SetCharset> Charset{this};

    // Copies every setting of Source without calling OnChange.
    void AssignQuietly(const TFont &Source);

    std::function<void()> OnChange;

private:
    void Changed();

    AnsiString FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    int FCharset = DEFAULT_CHARSET;
};

class TControl : public TComponent
{
public:
    // Coordinates and sizes stay within this, so that no sum of them can
    // overflow in the toolkit.
    static constexpr int MaxCoordinate = 32767;

    explicit TControl(TComponent *AOwner);
    ~TControl() override;
    const char *ClassName() const override { return "TControl"; }

    TWinControl *GetParent() const { return FParent; }
    void SetParent(TWinControl *Value);
    int GetLeft() const { return FLeft; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    int GetTop() const { return FTop; }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value) { FAnchors = Value; }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    // What a screen reader calls the control; empty: what the window
    // system finds itself.
    AnsiString GetAccessibleName() const;
    void SetAccessibleName(const AnsiString &Value);
    void SetAccessibleNameUtf8(const std::string &Value);

    TProperty<&TControl::GetParent, &TControl::SetParent> Parent{this};
    TProperty<&TControl::GetLeft, &TControl::SetLeft> Left{this};
    TProperty<&TControl::GetTop, &TControl::SetTop> Top{this};
    TProperty<&TControl::GetWidth, &TControl::SetWidth> Width{this};
    TProperty<&TControl::GetHeight, &TControl::SetHeight> Height{this};
    TProperty<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
    TProperty<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
    TProperty<&TControl::GetColor, &TControl::SetColor> Color{this};
    TProperty<&TControl::GetAnchors, &TControl::SetAnchors> Anchors{this};
    TProperty<&TControl::GetParentFont, &TControl::SetParentFont> ParentFont{this};
    TProperty<&TControl::GetAccessibleName, &TControl::SetAccessibleName> AccessibleName{this};

private:
    std::unique_ptr<TFont> FFont;

public:
    TFont *const Font;

    // The native control that the widgetset made for this control.
    Vcl::TWSControl *Handle() const { return FHandle.get(); }
    // The form this control is placed on (itself for a form).
    TForm *ParentForm() const;
    // Expires when the control goes: a handler may free its own control.
    std::weak_ptr<const bool> Life() const { return FLife; }

    // The desktop's colour scheme changed: the system colours with it.
    virtual void SystemColoursChanged();

protected:
    // Adopts the native control; the control deletes it.
    void SetHandle(std::unique_ptr<Vcl::TWSControl> AHandle);
    // Places the native control; the base places it at Left, Top in its
    // parent, scrolled as the parent is.
    virtual void ApplyBounds();
    virtual void ApplyFont();
    virtual void ApplyColor();
    void ApplyTextColor();
    // The font that the native control draws with may have changed.
    virtual void FontChanged() {}
    // The parent's font changed; follow it while ParentFont holds.
    void ParentFontChanged(const TFont &ParentFontValue);

    friend class TWinControl;

private:
    std::unique_ptr<Vcl::TWSControl> FHandle;
    std::shared_ptr<const bool> FLife = std::make_shared<const bool>(true);
    std::string FAccessibleName;
    TWinControl *FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    TColor FColor = clWindow;
    TAnchors FAnchors{akLeft, akTop};
};

// What the widget does with a key event once the handlers have seen it.
struct TKeyVerdict
{
    enum TAction { Take, Swallow, Replace };
    TAction Action = Take;
    std::string Characters; // with Replace: what to take instead
};

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;
    const char *ClassName() const override { return "TWinControl"; }

    int GetTabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool Value);

    // The input method that this control asks for while it has the focus
    // (on systems with a double-byte ANSI code page); published by the
    // controls that take text.
    AnsiString GetImeName() const { return FImeName; }
    void SetImeName(const AnsiString &Value) { FImeName = Value; }

    TProperty<&TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder{this};
    TProperty<&TWinControl::GetTabStop, &TWinControl::SetTabStop> TabStop{this};

    TKeyPressEvent OnKeyPress;

    bool Focused() const;
    bool CanFocus() const;
    void SetFocus();

    int ControlCount() const { return int(FControls.size()); }
    TControl *Controls(int Index) const;
    // The windowed children in tab order (TabOrder, then creation).
    std::vector<TWinControl *> TabList() const;
    // How far the children are scrolled from their places.
    virtual TPoint ScrollOffset() const { return {}; }

    // The key path, called by the widgetset with the Characters that one
    // native key event delivered: each goes to the form's OnKeyPress when
    // KeyPreview is on, then to OnKeyPress; the verdict says what the
    // native control then takes.
    TKeyVerdict DeliverCharacters(const std::string &Characters);
    // The native control received the focus; ByMouse when a click brought
    // it.
    void FocusEntered(bool ByMouse);

    void SystemColoursChanged() override;
    // Every control gives its native control its font again: the fonts a
    // screen takes changed.
    void FontsChosenAgain();
    // The windowed control that Tab (or, Backwards, Shift+Tab) moves the
    // focus to from this one: the next tab stop of its form that can take
    // the focus, round to the first; null where there is none.
    TWinControl *NextTabStop(bool Backwards) const;

protected:
    // The focus moved to this control from elsewhere on its form.
    virtual void DoEnter(bool ByMouse);
    // Gives Key to the key preview and OnKeyPress; false when a handler failed.
    bool DoKeyPress(char &Key);
    void ApplyFont() override;
    // The native focus chain follows TabList().
    void UpdateTabChain();
    // Places every child's native control again, as after scrolling.
    void PlaceControls();
    Vcl::TWSWinControl &WinHandle() const;

private:
    friend class TControl;
    friend class TForm;
    std::vector<TControl *> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
    AnsiString FImeName;
};
