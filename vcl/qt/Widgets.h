#pragma once

// The Qt widgets that draw windowed controls, and what they share: the key
// path, input-method commits and focus. Library-internal.

#include "vcl/Controls.h"
#include "vcl/Widgetset.h"
#include "vcl/qt/Accessibility.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/Handles.h"
#include "vcl/qt/InputMethodWatch.h"
#include "vcl/qt/InputMethods.h"
#include "vcl/qt/KeyTranslation.h"
#include "vcl/qt/SystemColours.h"
#include "vcl/qt/Text.h"

#include <QColor>
#include <QFocusEvent>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace Vcl {

int ScreenPixelsPerInch();
// Device pixels per logical pixel: 1 on X11, where the library scales forms
// itself; a Wayland output's own scale for a native client, which Qt
// applies as it draws. That of the primary screen, or of the screen that a
// TRatioScope names while one lives.
qreal ScreenDevicePixelRatio();

// While it lives, fonts are chosen for a window on a screen of Ratio.
class TRatioScope
{
public:
    explicit TRatioScope(qreal Ratio);
    ~TRatioScope();
    TRatioScope(const TRatioScope &) = delete;
    TRatioScope &operator=(const TRatioScope &) = delete;

private:
    qreal FSaved;
};

// The device pixel ratio of the screen that Widget's window is on.
qreal DevicePixelRatioOf(const QWidget *Widget);

// A Qt widget of class TBase that drives a windowed control: key events and
// input-method commits go through the control's key path before the widget
// takes them, and focus changes are reported to the control.
template <class TBase> class TControlWidget : public TBase, public TAccessibleSource, public TControlEntry
{
public:
    explicit TControlWidget(TWinControl *Control) : FControl(Control) { ClaimAccessible(this); }

    void EnterControl(Qt::FocusReason Reason) override
    {
        if (FEntered)
            return;
        FEntered = true;
        Guarded(FControl, [&] {
            AskForInputMethod();
            FControl->FocusEntered(Reason == Qt::MouseFocusReason);
        });
    }

    QAccessibleInterface *CreateAccessible() override { return CreateAccessibleFor(static_cast<TBase *>(this)); }

protected:
    TWinControl *Control() const { return FControl; }

    // Whether a key event that reaches this widget is meant for it, rather
    // than passed up from a child that did not take it.
    virtual bool ReceivesKeys() const { return true; }

    // The widget's own handling of a key event that the key path let through.
    virtual void TakeKeyEvent(QKeyEvent *Event) { TBase::keyPressEvent(Event); }

    // Keys go past the input method while its daemon does not answer. The
    // frontend asks this for every key it handles, so the input method
    // learns it here, while the keys that follow still wait in the queue.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override
    {
        if (Query == Qt::ImEnabled) {
            FollowInputMethodWatch();
            if (InputMethodStalled())
                return false;
        }
        return TBase::inputMethodQuery(Query);
    }

    void keyPressEvent(QKeyEvent *Event) override
    {
        if (!ReceivesKeys()) {
            TBase::keyPressEvent(Event);
            return;
        }
        QPointer<QWidget> alive(this);
        TKeyVerdict verdict;
        Guarded(FControl, [&] { verdict = FControl->DeliverCharacters(TranslateKey(*Event)); });
        if (!alive)
            return;
        switch (verdict.Action) {
        case TKeyVerdict::Take:
            TakeKeyEvent(Event);
            break;
        case TKeyVerdict::Swallow:
            Event->accept();
            break;
        case TKeyVerdict::Replace: {
            QKeyEvent replacement(Event->type(), Event->key(), Event->modifiers(),
                                  ToUnicode(AnsiString(verdict.Characters)), Event->isAutoRepeat(), Event->count());
            TakeKeyEvent(&replacement);
            Event->setAccepted(replacement.isAccepted());
            break;
        }
        }
    }

    void inputMethodEvent(QInputMethodEvent *Event) override
    {
        FComposing = !Event->preeditString().isEmpty();
        if (Event->commitString().isEmpty() || !ReceivesKeys()) {
            TBase::inputMethodEvent(Event);
            return;
        }
        QPointer<QWidget> alive(this);
        TKeyVerdict verdict;
        Guarded(FControl, [&] { verdict = FControl->DeliverCharacters(TranslateCommit(Event->commitString())); });
        if (!alive)
            return;
        if (verdict.Action == TKeyVerdict::Take) {
            TBase::inputMethodEvent(Event);
            return;
        }
        const QString commit =
            verdict.Action == TKeyVerdict::Replace ? ToUnicode(AnsiString(verdict.Characters)) : QString();
        QInputMethodEvent changed(Event->preeditString(), Event->attributes());
        changed.setCommitString(commit, Event->replacementStart(), Event->replacementLength());
        TBase::inputMethodEvent(&changed);
    }

    void focusInEvent(QFocusEvent *Event) override
    {
        TBase::focusInEvent(Event);
        EnterControl(Event->reason());
    }

    void focusOutEvent(QFocusEvent *Event) override
    {
        FEntered = false;
        TBase::focusOutEvent(Event);
        Guarded(FControl, [&] {
            if (!FControl->GetImeName().IsEmpty())
                InputMethodSwitch().Left(Event->reason() == Qt::ActiveWindowFocusReason);
        });
    }

private:
    // A control that names an input method asks for it while it has the
    // focus.
    void AskForInputMethod()
    {
        const AnsiString name = FControl->GetImeName();
        if (name.IsEmpty())
            return;
        const QPointer<QWidget> widget(this);
        InputMethodSwitch().Entered(
            ToUnicode(name), [widget] { return widget && widget->hasFocus() && widget->isActiveWindow(); },
            // The control goes with its widget.
            [widget, this] { return widget && FComposing; });
    }

    TWinControl *FControl;
    // The input method composes text in the widget (it shows a preedit).
    bool FComposing = false;
    // The control entered since the widget last lost the focus.
    bool FEntered = false;
};

} // namespace Vcl
