/*
 * Keeps the state of controls in their own fields and hands it to the native control where one
 * exists, so properties can be set before there is a handle. A font edit runs through
 * TFont::OnChange into ApplyFont, which also updates the direct children that follow their
 * parent's font. FControls ties the tree together: SetParent and the destructors maintain it, and
 * tab order, scrolling and colour changes walk it. Characters typed pass through the form's
 * preview and then the control's own handler before the native control takes them.
 */
#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/Widgetset.h"

#include <algorithm>
#include <memory>

void TFont::SetName(const AnsiString &Value)
{
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value)
{
    // Checked before storing, so a refused height leaves the font as it was and OnChange is not
    // called.
    if (Value < -MaxHeight || Value > MaxHeight)
        throw Exception("Font height " + IntToStr(Value) + " is out of range (" + IntToStr(-MaxHeight) + ".." +
                        IntToStr(MaxHeight) + ")");
    FHeight = Value;
    Changed();
}

int TFont::GetSize() const
{
    // The sign flips because character heights are negative: at 96 pixels per inch, height -12 is
    // 9 points. A positive cell height therefore reads as a negative size.
    return -MulDiv(FHeight, 72, Vcl::Widgetset().ScreenPixelsPerInch());
}

void TFont::SetSize(int Value)
{
    // At 96 pixels per inch, 8 points is 8 * 96 / 72 = 10.67, rounded to a height of -11. The
    // range check is SetHeight's.
    SetHeight(-MulDiv(Value, Vcl::Widgetset().ScreenPixelsPerInch(), 72));
}

void TFont::SetColor(TColor Value)
{
    FColor = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    FStyle = Value;
    Changed();
}

void TFont::SetCharset(int Value)
{
    FCharset = Value;
    Changed();
}

// OnChange itself is not copied: it belongs to the control that owns this font.
void TFont::AssignQuietly(const TFont &Source)
{
    FName = Source.FName;
    FHeight = Source.FHeight;
    FColor = Source.FColor;
    FStyle = Source.FStyle;
    FCharset = Source.FCharset;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()), Font(FFont.get())
{
    // Any edit made through Font gives the control a font of its own, so it stops following its
    // parent's.
    Font->OnChange = [this] {
        FParentFont = false;
        ApplyFont();
    };
}

TControl::~TControl()
{
    // ~TWinControl relies on this removal: its loop ends only because each deleted child leaves
    // the list.
    if (FParent)
        std::erase(FParent->FControls, this);
}

void TControl::SetHandle(std::unique_ptr<Vcl::TWSControl> AHandle)
{
    FHandle = std::move(AHandle);
}

void TControl::SystemColoursChanged()
{
    // A system colour keeps its number when the scheme changes, so the same values are handed over
    // again to be looked up afresh.
    ApplyColor();
    ApplyTextColor();
    if (FHandle)
        FHandle->SystemColoursChanged();
}

void TControl::SetParent(TWinControl *Value)
{
    if (Value == FParent)
        return;
    // Walks up from the new parent before anything changes, so a refused move leaves the control
    // where it was.
    for (TControl *ancestor = Value; ancestor; ancestor = ancestor->FParent)
        if (ancestor == this)
            throw Exception("Control " + Name() + " cannot be its own parent");
    if (FParent)
        std::erase(FParent->FControls, this);
    FParent = Value;
    if (!FParent)
        return;
    FParent->FControls.push_back(this);
    // The control is in the list already, hence the - 1: the third windowed child gets 2. One that
    // has a tab order keeps it when it moves.
    if (auto *windowed = dynamic_cast<TWinControl *>(this); windowed && windowed->FTabOrder < 0)
        windowed->FTabOrder = int(FParent->TabList().size()) - 1;
    if (FHandle) {
        FHandle->SetParent(FParent->Handle());
        // The new parent may be scrolled differently, and SetVisible passes nothing on while there
        // is no parent, so both are given now.
        ApplyBounds();
        FHandle->SetVisible(FVisible);
    }
    if (FParentFont)
        ParentFontChanged(*FParent->Font);
    FParent->UpdateTabChain();
}

namespace {

void CheckRange(const char *Name, int Value, int Low, int High)
{
    if (Value < Low || Value > High)
        throw Exception(AnsiString(Name) + " " + IntToStr(Value) + " is out of range (" + IntToStr(Low) + ".." +
                        IntToStr(High) + ")");
}

} // namespace

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // All four are checked before any is stored, so a bad value never leaves the bounds half
    // changed.
    CheckRange("Left", ALeft, -MaxCoordinate, MaxCoordinate);
    CheckRange("Top", ATop, -MaxCoordinate, MaxCoordinate);
    CheckRange("Width", AWidth, 0, MaxCoordinate);
    CheckRange("Height", AHeight, 0, MaxCoordinate);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyBounds();
}

void TControl::ApplyBounds()
{
    if (!FHandle)
        return;
    // Only the native position is scrolled: with Left 50 and an offset of 20 it is placed at 30,
    // while Left still reads 50.
    const TPoint scrolled = FParent ? FParent->ScrollOffset() : TPoint();
    FHandle->SetBounds({FLeft - scrolled.X, FTop - scrolled.Y, FWidth, FHeight});
}

void TControl::SetVisible(bool Value)
{
    FVisible = Value;
    // Without a parent the value is only recorded; SetParent passes it on later.
    if (FHandle && FParent)
        FHandle->SetVisible(Value);
}

void TControl::SetEnabled(bool Value)
{
    FEnabled = Value;
    if (FHandle)
        FHandle->SetEnabled(Value);
}

void TControl::SetColor(TColor Value)
{
    FColor = Value;
    ApplyColor();
}

void TControl::SetParentFont(bool Value)
{
    // Turning this off keeps the present font values; turning it on copies the parent's at once.
    FParentFont = Value;
    if (FParentFont && FParent)
        ParentFontChanged(*FParent->Font);
}

AnsiString TControl::GetAccessibleName() const
{
    // The name is kept as UTF-8, so characters outside the ANSI code page can be lost here but not
    // in the native control.
    return Utf8ToAnsi(FAccessibleName);
}

void TControl::SetAccessibleName(const AnsiString &Value)
{
    SetAccessibleNameUtf8(AnsiToUtf8(Value));
}

void TControl::SetAccessibleNameUtf8(const std::string &Value)
{
    FAccessibleName = Value;
    if (FHandle)
        FHandle->SetAccessibleName(Value);
}

void TControl::ApplyFont()
{
    if (!FHandle)
        return;
    FHandle->SetFont(*Font);
    ApplyTextColor();
    FontChanged();
}

void TControl::ApplyTextColor()
{
    if (FHandle)
        FHandle->SetTextColor(Font->GetColor());
}

void TControl::ApplyColor()
{
    if (FHandle)
        FHandle->SetColor(FColor);
}

void TControl::ParentFontChanged(const TFont &ParentFontValue)
{
    // A widget inherits its parent's Qt font by itself; Font only has to
    // report the same values, unless the control had a font of its own.
    const bool hadOwnFont = !FParentFont;
    // Quietly, since OnChange would mark the font as the control's own.
    Font->AssignQuietly(ParentFontValue);
    FParentFont = true;
    if (FHandle) {
        FHandle->UseParentFont(*Font, hadOwnFont);
        if (hadOwnFont)
            ApplyTextColor();
    }
    FontChanged();
}

TForm *TControl::ParentForm() const
{
    // Climbs to the topmost control; the result is null when that is not a form, as for a control
    // not placed yet.
    const TControl *control = this;
    while (control->FParent)
        control = control->FParent;
    return dynamic_cast<TForm *>(const_cast<TControl *>(control));
}

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

Vcl::TWSWinControl &TWinControl::WinHandle() const
{
    // The cast is unchecked: callers must first make sure that Handle() is not null.
    return static_cast<Vcl::TWSWinControl &>(*Handle());
}

TWinControl::~TWinControl()
{
    // Children placed on this control go with it, whoever owns them.
    while (!FControls.empty())
        delete FControls.back();
    // Once a form's own destruction has reached this destructor it no longer casts to TForm, so
    // its children find no form to notify.
    if (TForm *form = ParentForm(); form && form != this)
        form->ControlDestroyed(this);
}

void TWinControl::SetTabOrder(int Value)
{
    // Siblings are not renumbered; TabList settles equal values.
    FTabOrder = Value;
    if (TWinControl *parent = GetParent())
        parent->UpdateTabChain();
}

void TWinControl::SetTabStop(bool Value)
{
    FTabStop = Value;
    if (Handle())
        WinHandle().SetTabStop(Value);
}

bool TWinControl::Focused() const
{
    return Handle() && WinHandle().Focused();
}

bool TWinControl::CanFocus() const
{
    // A hidden or disabled ancestor rules out the focus just as the control's own state does.
    for (const TControl *control = this; control; control = control->GetParent())
        if (!control->GetVisible() || !control->GetEnabled())
            return false;
    return Handle() != nullptr;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw Exception("Cannot focus a disabled or invisible window");
    WinHandle().SetFocus(Vcl::TFocusCause::Program);
}

TControl *TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        throw Exception("Control index out of bounds (" + IntToStr(Index) + ")");
    return FControls[std::size_t(Index)];
}

std::vector<TWinControl *> TWinControl::TabList() const
{
    std::vector<TWinControl *> list;
    for (TControl *control : FControls)
        if (auto *windowed = dynamic_cast<TWinControl *>(control))
            list.push_back(windowed);
    // Stable, so equal orders keep their places in FControls: orders 1, 0, 1 give second, first,
    // third.
    std::stable_sort(list.begin(), list.end(),
                     [](const TWinControl *a, const TWinControl *b) { return a->FTabOrder < b->FTabOrder; });
    return list;
}

void TWinControl::UpdateTabChain()
{
    if (!Handle())
        return;
    std::vector<Vcl::TWSWinControl *> chain;
    // Children without a native control are left out of the chain.
    for (TWinControl *control : TabList())
        if (control->Handle())
            chain.push_back(&control->WinHandle());
    WinHandle().SetTabChain(chain);
}

namespace {

// The form's tab stops that can take the focus, depth first in tab order.
void CollectTabStops(const TWinControl &Parent, std::vector<TWinControl *> &Stops)
{
    for (TWinControl *control : Parent.TabList()) {
        if (control->GetTabStop() && control->CanFocus())
            Stops.push_back(control);
        // Descends even when the control is no stop itself, so that stops inside a plain container
        // are found.
        CollectTabStops(*control, Stops);
    }
}

} // namespace

TWinControl *TWinControl::NextTabStop(bool Backwards) const
{
    const TWinControl *root = ParentForm();
    if (!root)
        root = this;
    std::vector<TWinControl *> stops;
    CollectTabStops(*root, stops);
    if (stops.empty())
        return nullptr;
    const auto here = std::find(stops.begin(), stops.end(), this);
    // A control that is no stop enters the round at its first or last stop.
    if (here == stops.end())
        return Backwards ? stops.back() : stops.front();
    const std::size_t index = std::size_t(here - stops.begin());
    const std::size_t count = stops.size();
    // With three stops, backwards from 0 gives (0 + 3 - 1) % 3 = 2; adding count first keeps the
    // unsigned index from wrapping. A single stop leads to itself.
    return stops[Backwards ? (index + count - 1) % count : (index + 1) % count];
}

void TWinControl::PlaceControls()
{
    for (TControl *control : FControls)
        control->ApplyBounds();
}

void TWinControl::ApplyFont()
{
    TControl::ApplyFont();
    // Reached without a handle too, since the base call returns only from itself.
    for (TControl *control : FControls)
        if (control->GetParentFont())
            control->ParentFontChanged(*Font);
}

void TWinControl::FontsChosenAgain()
{
    ApplyFont();
    for (TControl *control : FControls) {
        // Windowed children recurse whatever font they use, to reach those below; other children
        // that follow this font were served by ApplyFont above.
        if (auto *windowed = dynamic_cast<TWinControl *>(control))
            windowed->FontsChosenAgain();
        else if (!control->GetParentFont())
            control->ApplyFont();
    }
}

void TWinControl::SystemColoursChanged()
{
    TControl::SystemColoursChanged();
    for (TControl *control : FControls)
        control->SystemColoursChanged();
}

TKeyVerdict TWinControl::DeliverCharacters(const std::string &Characters)
{
    TKeyVerdict verdict;
    if (Characters.empty())
        return verdict;
    const std::weak_ptr<const bool> alive = Life();
    std::string taken;
    bool changed = false;
    for (const char original : Characters) {
        char key = original;
        if (!DoKeyPress(key))
            key = 0; // a failed handler ends the character's way here
        // A handler may have freed this control, so no member may be touched from here on.
        if (alive.expired())
            return {TKeyVerdict::Swallow, {}};
        changed = changed || key != original;
        if (key != 0)
            taken += key;
    }
    // If "ab" becomes 'x' and 0, the verdict is Replace with "x"; if both become 0, Swallow.
    // Unchanged text keeps Take with Characters empty.
    if (changed) {
        verdict.Action = taken.empty() ? TKeyVerdict::Swallow : TKeyVerdict::Replace;
        verdict.Characters = std::move(taken);
    }
    return verdict;
}

bool TWinControl::DoKeyPress(char &Key)
{
    TForm *form = ParentForm();
    // A form that has the focus itself skips the preview, or its handler would run twice for one
    // key.
    if (form && form != this && form->GetKeyPreview() && form->OnKeyPress) {
        if (!Application->CallHandler(form, [&] { form->OnKeyPress(form, Key); }))
            return false;
        // A key zeroed by the preview counts as handled, and the control's own handler does not
        // see it.
        if (Key == 0)
            return true;
    }
    if (!OnKeyPress)
        return true;
    return Application->CallHandler(this, [&] { OnKeyPress(this, Key); });
}

void TWinControl::FocusEntered(bool ByMouse)
{
    if (TForm *form = ParentForm(); form && form != this)
        form->ControlFocused(this, ByMouse);
}

void TWinControl::DoEnter(bool) {}
