#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/InputMethods.h"
#include "vcl/SystemColours.h"
#include "vcl/Text.h"
#include "vcl/Widgets.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Vcl {

int ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

namespace {

qreal &ScopedRatio()
{
    static qreal ratio = 0.0; // none
    return ratio;
}

} // namespace

qreal ScreenDevicePixelRatio()
{
    if (ScopedRatio() > 0.0)
        return ScopedRatio();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

TRatioScope::TRatioScope(qreal Ratio) : FSaved(ScopedRatio())
{
    ScopedRatio() = Ratio;
}

TRatioScope::~TRatioScope()
{
    ScopedRatio() = FSaved;
}

qreal DevicePixelRatioOf(const QWidget *Widget)
{
    const QWindow *window = Widget ? Widget->window()->windowHandle() : nullptr;
    return window ? window->devicePixelRatio() : ScreenDevicePixelRatio();
}

} // namespace Vcl

void TFont::SetName(const AnsiString &Value)
{
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value)
{
    if (Value < -MaxHeight || Value > MaxHeight)
        throw Exception("Font height " + IntToStr(Value) + " is out of range (" + IntToStr(-MaxHeight) + ".." +
                        IntToStr(MaxHeight) + ")");
    FHeight = Value;
    Changed();
}

int TFont::GetSize() const
{
    return -MulDiv(FHeight, 72, Vcl::ScreenPixelsPerInch());
}

void TFont::SetSize(int Value)
{
    SetHeight(-MulDiv(Value, Vcl::ScreenPixelsPerInch(), 72));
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
    Font->OnChange = [this] {
        FParentFont = false;
        ApplyFont();
    };
}

TControl::~TControl()
{
    if (FParent)
        std::erase(FParent->FControls, this);
    delete FWidget;
}

void TControl::SetWidget(QWidget *AWidget)
{
    FWidget = AWidget;
}

void TControl::SystemColoursChanged()
{
    ApplyColor();
    ApplyTextColor();
}

void TControl::SetParent(TWinControl *Value)
{
    if (Value == FParent)
        return;
    for (TControl *ancestor = Value; ancestor; ancestor = ancestor->FParent)
        if (ancestor == this)
            throw Exception("Control " + Name() + " cannot be its own parent");
    if (FParent)
        std::erase(FParent->FControls, this);
    FParent = Value;
    if (!FParent)
        return;
    FParent->FControls.push_back(this);
    if (auto *windowed = dynamic_cast<TWinControl *>(this); windowed && windowed->FTabOrder < 0)
        windowed->FTabOrder = int(FParent->TabList().size()) - 1;
    if (FWidget) {
        FWidget->setParent(FParent->Widget());
        ApplyBounds();
        FWidget->setVisible(FVisible);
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
    if (!FWidget)
        return;
    const TPoint scrolled = FParent ? FParent->ScrollOffset() : TPoint();
    FWidget->setGeometry(FLeft - scrolled.X, FTop - scrolled.Y, FWidth, FHeight);
}

void TControl::SetVisible(bool Value)
{
    FVisible = Value;
    if (FWidget && FParent)
        FWidget->setVisible(Value);
}

void TControl::SetEnabled(bool Value)
{
    FEnabled = Value;
    if (FWidget)
        FWidget->setEnabled(Value);
}

void TControl::SetColor(TColor Value)
{
    FColor = Value;
    ApplyColor();
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (FParentFont && FParent)
        ParentFontChanged(*FParent->Font);
}

AnsiString TControl::GetAccessibleName() const
{
    return FWidget ? Vcl::FromUnicode(FWidget->accessibleName()) : AnsiString();
}

void TControl::SetAccessibleName(const AnsiString &Value)
{
    SetAccessibleNameText(Vcl::ToUnicode(Value));
}

void TControl::SetAccessibleNameText(const QString &Value)
{
    if (FWidget)
        FWidget->setAccessibleName(Value);
}

void TControl::ApplyFont()
{
    if (!FWidget)
        return;
    FWidget->setFont(Vcl::ToQFont(*Font));
    ApplyTextColor();
    FontChanged();
}

void TControl::ApplyTextColor()
{
    QPalette palette = FWidget->palette();
    const QColor color = Vcl::ToQColor(Font->GetColor());
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    FWidget->setPalette(palette);
}

void TControl::ApplyColor()
{
    if (!FWidget)
        return;
    QPalette palette = FWidget->palette();
    palette.setColor(FWidget->backgroundRole(), Vcl::ToQColor(FColor));
    FWidget->setPalette(palette);
}

void TControl::ParentFontChanged(const TFont &ParentFontValue)
{
    // A widget inherits its parent's Qt font by itself; Font only has to
    // report the same values, unless the control had a font of its own.
    const bool hadOwnFont = !FParentFont;
    Font->AssignQuietly(ParentFontValue);
    FParentFont = true;
    if (FWidget && hadOwnFont) {
        FWidget->setFont(QFont());
        ApplyTextColor();
    }
    FontChanged();
}

TForm *TControl::ParentForm() const
{
    const TControl *control = this;
    while (control->FParent)
        control = control->FParent;
    return dynamic_cast<TForm *>(const_cast<TControl *>(control));
}

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner)
{
    Vcl::InstallAccessibility();
}

TWinControl::~TWinControl()
{
    // Children placed on this control go with it, whoever owns them.
    while (!FControls.empty())
        delete FControls.back();
    if (TForm *form = ParentForm(); form && form != this)
        form->ControlDestroyed(this);
}

void TWinControl::SetTabOrder(int Value)
{
    FTabOrder = Value;
    if (TWinControl *parent = GetParent())
        parent->UpdateTabChain();
}

void TWinControl::SetTabStop(bool Value)
{
    FTabStop = Value;
    if (Widget())
        Widget()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::Focused() const
{
    return Widget() && Widget()->hasFocus();
}

bool TWinControl::CanFocus() const
{
    for (const TControl *control = this; control; control = control->GetParent())
        if (!control->GetVisible() || !control->GetEnabled())
            return false;
    return Widget() != nullptr;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw Exception("Cannot focus a disabled or invisible window");
    Widget()->setFocus(Qt::OtherFocusReason);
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
    std::stable_sort(list.begin(), list.end(),
                     [](const TWinControl *a, const TWinControl *b) { return a->FTabOrder < b->FTabOrder; });
    return list;
}

void TWinControl::UpdateTabChain()
{
    const std::vector<TWinControl *> list = TabList();
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i - 1]->Widget() && list[i]->Widget())
            QWidget::setTabOrder(list[i - 1]->Widget(), list[i]->Widget());
}

void TWinControl::PlaceControls()
{
    for (TControl *control : FControls)
        control->ApplyBounds();
}

void TWinControl::ApplyFont()
{
    TControl::ApplyFont();
    for (TControl *control : FControls)
        if (control->GetParentFont())
            control->ParentFontChanged(*Font);
}

void TWinControl::FontsChosenAgain()
{
    ApplyFont();
    for (TControl *control : FControls) {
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
    const QPointer<QWidget> alive(Widget());
    std::string taken;
    bool changed = false;
    for (const char original : Characters) {
        char key = original;
        if (!DoKeyPress(key))
            key = 0; // a failed handler ends the character's way here
        if (!alive)
            return {TKeyVerdict::Swallow, {}};
        changed = changed || key != original;
        if (key != 0)
            taken += key;
    }
    if (changed) {
        verdict.Action = taken.empty() ? TKeyVerdict::Swallow : TKeyVerdict::Replace;
        verdict.Characters = std::move(taken);
    }
    return verdict;
}

bool TWinControl::DoKeyPress(char &Key)
{
    TForm *form = ParentForm();
    if (form && form != this && form->GetKeyPreview() && form->OnKeyPress) {
        if (!Application->CallHandler(form, [&] { form->OnKeyPress(form, Key); }))
            return false;
        if (Key == 0)
            return true;
    }
    if (!OnKeyPress)
        return true;
    return Application->CallHandler(this, [&] { OnKeyPress(this, Key); });
}

void TWinControl::FocusEntered(bool ByMouse)
{
    if (!FImeName.IsEmpty()) {
        const QPointer<QWidget> widget(Widget());
        Vcl::InputMethodSwitch().Entered(
            Vcl::ToUnicode(FImeName), [widget] { return widget && widget->hasFocus() && widget->isActiveWindow(); },
            // The control goes with its widget.
            [widget, this] { return widget && FComposing; });
    }
    if (TForm *form = ParentForm(); form && form != this)
        form->ControlFocused(this, ByMouse);
}

void TWinControl::FocusLeft(bool WindowLeft)
{
    if (!FImeName.IsEmpty())
        Vcl::InputMethodSwitch().Left(WindowLeft);
}

void TWinControl::DoEnter(bool) {}
