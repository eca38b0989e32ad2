#pragma once

// The Qt side of each control: a handle that owns the control's widget and
// carries out what the core asks of it. Library-internal.

#include "vcl/Widgetset.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/SystemColours.h"

#include <QPalette>
#include <QWidget>
#include <memory>

namespace Vcl {

// What every Qt handle is, whatever interface it implements.
class TQtWidgetHolder
{
public:
    virtual ~TQtWidgetHolder() = default;
    virtual QWidget *Widget() const = 0;
};

// The widget that draws Control, or null where it has none.
QWidget *WidgetOf(const TControl *Control);
QWidget *WidgetOf(const TWSControl *Handle);
template <class TOwned> QWidget *WidgetOf(const std::unique_ptr<TOwned> &Control)
{
    return WidgetOf(Control.get());
}

// What the control interface asks, done on a widget that the handle owns.
template <class TInterface> class TQtHandle : public TInterface, public TQtWidgetHolder
{
public:
    explicit TQtHandle(QWidget *AWidget) : FWidget(AWidget) {}
    ~TQtHandle() override { delete FWidget; }
    TQtHandle(const TQtHandle &) = delete;
    TQtHandle &operator=(const TQtHandle &) = delete;

    QWidget *Widget() const override { return FWidget; }

    void SetParent(TWSControl *Parent) override { FWidget->setParent(Parent ? WidgetOf(Parent) : nullptr); }
    void SetBounds(const TBounds &Bounds) override
    {
        FWidget->setGeometry(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
    }
    void SetVisible(bool Value) override { FWidget->setVisible(Value); }
    void SetEnabled(bool Value) override { FWidget->setEnabled(Value); }
    void SetColor(TColor Value) override
    {
        QPalette palette = FWidget->palette();
        palette.setColor(FWidget->backgroundRole(), ToQColor(Value));
        FWidget->setPalette(palette);
    }
    void SetTextColor(TColor Value) override
    {
        QPalette palette = FWidget->palette();
        const QColor color = ToQColor(Value);
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        FWidget->setPalette(palette);
    }
    void SetFont(const TFont &Font) override { FWidget->setFont(ToQFont(Font)); }
    // A widget inherits its parent's Qt font by itself.
    void UseParentFont(const TFont &, bool WasOwn) override
    {
        if (WasOwn)
            FWidget->setFont(QFont());
    }
    void SetAccessibleName(const std::string &Utf8) override
    {
        FWidget->setAccessibleName(QString::fromStdString(Utf8));
    }

protected:
    // For a handle whose widget needs the handle as it is made.
    void Adopt(QWidget *AWidget) { FWidget = AWidget; }

private:
    QWidget *FWidget;
};

// Entering a control, as its widget does it: the input method the control
// names is asked for first, so that keys wait for the switch, then the
// control enters. Once per activation, whichever road comes first: Qt's
// focus event, or keys that reached the window before it.
class TControlEntry
{
public:
    virtual void EnterControl(Qt::FocusReason Reason) = 0;

protected:
    ~TControlEntry() = default;
};

// The same for windowed controls: focus and tab order.
template <class TInterface> class TQtWinHandle : public TQtHandle<TInterface>
{
public:
    using TQtHandle<TInterface>::TQtHandle;
    using TQtHandle<TInterface>::Widget;

    void SetTabStop(bool Value) override { Widget()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus); }
    bool Focused() const override { return Widget()->hasFocus(); }
    void SetFocus(TFocusCause Cause) override
    {
        const Qt::FocusReason reason =
            Cause == TFocusCause::Program ? Qt::OtherFocusReason : Qt::ActiveWindowFocusReason;
        Widget()->setFocus(reason);
        // Qt sends a window it has not made active no focus event yet.
        if (Cause == TFocusCause::KeysBeforeActivation)
            if (auto *entry = dynamic_cast<TControlEntry *>(Widget()))
                entry->EnterControl(reason);
    }
    void SetTabChain(const std::vector<TWSWinControl *> &Chain) override
    {
        for (std::size_t i = 1; i < Chain.size(); ++i)
            QWidget::setTabOrder(WidgetOf(Chain[i - 1]), WidgetOf(Chain[i]));
    }
};

} // namespace Vcl
