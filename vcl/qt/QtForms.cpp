#include "vcl/qt/AutoScroll.h"
#include "vcl/qt/FrameMemory.h"
#include "vcl/qt/Handles.h"
#include "vcl/qt/InputMethods.h"
#include "vcl/qt/Platform.h"
#include "vcl/qt/QtWidgetset.h"
#include "vcl/qt/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include <optional>

namespace Vcl {

namespace {

std::string FrameKeyOf(TFormBorderStyle Style)
{
    return FrameKey(int(Style), ScreenPixelsPerInch());
}

void RememberFrame(TFormBorderStyle Style, const QMargins &Frame)
{
    const std::string failure = ProgramFrameMemory().Remember(FrameKeyOf(Style), Frame);
    if (!failure.empty())
        std::fprintf(stderr, "%s: the window frame is not remembered for the next start: %s\n",
                     Application->Title().c_str(), failure.c_str());
}

class TQtForm;

// The top-level widget of a form.
class TFormWidget : public TControlWidget<QWidget>
{
public:
    TFormWidget(TForm *Form, TQtForm &Handle);

    TAutoScroll &Scroll() { return FScroll; }
    const TAutoScroll &Scroll() const { return FScroll; }

protected:
    // A key that a child did not take comes up here too; the form's own
    // OnKeyPress only sees keys typed while the form itself has the focus,
    // or would have it once its window is active (KeysBeforeActivation).
    bool ReceivesKeys() const override
    {
        const QWidget *focus = focusWidget();
        return !focus || focus == this;
    }

    // A Wayland client learns of its activation from wl_keyboard.enter and
    // then a wl_display.sync round trip, while the wl_keyboard.key events
    // that follow the enter are delivered at once (QtWayland's keyboard,
    // on every compositor): a reader's card can reach the window before Qt
    // has made it active, when nothing has the focus yet; and Qt can count
    // the window active (its focus window) before the widgets have heard of
    // it. A key that finds nothing of the form focused goes to the control
    // that activation focuses; on X11 activation has always come first, so
    // there it finds the focus placed already. Before it delivers a key, Qt
    // asks the focus object whether it overrides a shortcut: that question
    // moves the focus, and the control answers it. A key from the window
    // system then goes to the new focus the ordinary way; one that Qt
    // still brings here, or that came without the question, goes on to it.
    bool KeysBeforeActivation()
    {
        if (focusWidget())
            return false;
        Guarded(FForm, [this] { FForm->Activated(TActivation::Keys); });
        const QWidget *focus = focusWidget();
        return focus && focus != this;
    }

    void keyPressEvent(QKeyEvent *Event) override
    {
        QWidget *control = focusWidget();
        const bool asked = FAskedFor && FAskedFor->Key == Event->key() && FAskedFor->At == Event->timestamp();
        FAskedFor.reset();
        if (KeysBeforeActivation()) {
            control = focusWidget();
            QKeyEvent question(QEvent::ShortcutOverride, Event->key(), Event->modifiers(), Event->nativeScanCode(),
                               Event->nativeVirtualKey(), Event->nativeModifiers(), Event->text(),
                               Event->isAutoRepeat(), Event->count());
            QCoreApplication::sendEvent(control, &question);
        } else if (!asked || !control || control == this) {
            TControlWidget::keyPressEvent(Event);
            return;
        }
        QCoreApplication::sendEvent(control, Event);
    }

    // The key whose shortcut question moved the focus.
    struct TAskedKey
    {
        int Key;
        quint64 At;
    };
    std::optional<TAskedKey> FAskedFor;

    bool event(QEvent *Event) override;

    void wheelEvent(QWheelEvent *Event) override
    {
        if (!FScroll.Wheel(Event))
            QWidget::wheelEvent(Event);
    }

    void closeEvent(QCloseEvent *Event) override
    {
        Event->accept();
        if (FForm == Application->MainForm())
            Application->Terminate();
    }

private:
    TForm *FForm;
    TQtForm &FHandle;
    TAutoScroll FScroll;
};

class TQtForm : public TQtWinHandle<TWSForm>
{
public:
    explicit TQtForm(TForm &Form) : TQtWinHandle(nullptr), FForm(Form)
    {
        KeepKeysFromInputMethodPopups();
        FWindow = new TFormWidget(&Form, *this);
        Adopt(FWindow);
        FWindow->setAttribute(Qt::WA_InputMethodEnabled);
        FWindow->setFocusPolicy(Qt::NoFocus);
        FFontRatio = ScreenDevicePixelRatio();
    }

    void SetCaption(const std::string &Utf8) override { FWindow->setWindowTitle(QString::fromStdString(Utf8)); }

    void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) override
    {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
        if (Style == bsNone) {
            flags |= Qt::FramelessWindowHint;
        } else {
            flags |= Qt::WindowTitleHint;
            if (Icons.Contains(biSystemMenu))
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool hasMinMax = Style == bsSizeable || Style == bsSingle;
            if (hasMinMax && Icons.Contains(biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (hasMinMax && Icons.Contains(biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
        FWindow->setWindowFlags(flags);
    }

    void Show(TWindowState State, bool MainForm) override
    {
        // Set before the window is mapped, so that the desktop sees it at once.
        if (MainForm)
            SetIconName(FWindow, ToUnicode(Application->Title()));
        switch (State) {
        case wsMaximized:
            FWindow->showMaximized();
            break;
        case wsMinimized:
            FWindow->showMinimized();
            break;
        case wsNormal:
            FWindow->show();
            break;
        }
        MapAgainWhileUnmanaged(FWindow);
    }

    void Close() override { FWindow->close(); }

    TWindowFacts Facts() const override
    {
        TWindowFacts facts;
        const QMargins frame = Frame();
        facts.Frame = {frame.left(), frame.top(), frame.right(), frame.bottom()};
        facts.Screens = ScreenAreas();
        const QPoint position = FWindow->frameGeometry().topLeft();
        facts.Position = {position.x(), position.y()};
        return facts;
    }

    void Place(TSize Client, bool Resizable, std::optional<TPoint> Position) override
    {
        if (Resizable)
            FWindow->resize(Client.Width, Client.Height);
        else
            FWindow->setFixedSize(Client.Width, Client.Height);
        if (Position)
            FWindow->move(Position->X, Position->Y);
    }

    void CentreOnScreen() override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->geometry();
        const QSize outer = FWindow->frameGeometry().size();
        FWindow->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }

    void SetControlsExtent(TSize Extent) override { FWindow->Scroll().Update(QSize(Extent.Width, Extent.Height)); }

    TPoint ScrollOffset() const override
    {
        const QPoint offset = FWindow->Scroll().Offset();
        return {offset.x(), offset.y()};
    }

    void ScrollInView(const TBounds &Bounds) override
    {
        FWindow->Scroll().ScrollInView(QRect(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height));
    }

    bool ControlFocused() const override { return FWindow->focusWidget() != nullptr; }

    void FocusWindow() override { FWindow->setFocus(Qt::ActiveWindowFocusReason); }

    // The window manager framed the window: remember the frame for the
    // next start, and place the window again, frame included.
    void FrameChanged()
    {
        const QWindow *window = FWindow->windowHandle();
        if (FFramed || !window || !FWindow->isVisible())
            return;
        if (window->frameMargins().isNull())
            return;
        FFramed = true;
        // A maximized or minimized window's frame is not the one it opens with.
        if (FForm.GetWindowState() == wsNormal)
            RememberFrame(FForm.GetBorderStyle(), window->frameMargins());
        // Placed on a scaled screen before its frame was known, with the
        // classic one scaled, a window that lies on the screen framed stays
        // there rather than move by a few pixels a moment after it appeared.
        FForm.PlaceWindow(true);
    }

    // The window is on a screen now, maybe of another device pixel ratio
    // (a Wayland output's scale): the fonts follow it, the window stays.
    void ScreenChanged()
    {
        const qreal ratio = DevicePixelRatioOf(FWindow);
        if (ratio == FFontRatio)
            return;
        FFontRatio = ratio;
        const TRatioScope scope(ratio);
        FForm.FontsChosenAgain();
    }

private:
    // Each screen and its work area (on X11 the screen within the desktop's
    // _NET_WORKAREA), the primary one first.
    static std::vector<TScreenArea> ScreenAreas()
    {
        const auto areaOf = [](const QScreen *Screen) {
            const QRect bounds = Screen->geometry();
            const QRect work = Screen->availableGeometry();
            return TScreenArea{{bounds.x(), bounds.y(), bounds.width(), bounds.height()},
                               {work.x(), work.y(), work.width(), work.height()}};
        };
        std::vector<TScreenArea> areas;
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (primary)
            areas.push_back(areaOf(primary));
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                areas.push_back(areaOf(screen));
        return areas;
    }

    // The frame around the window, or, until the window manager has framed
    // it, the one it drew on the last start.
    QMargins Frame() const
    {
        const QWindow *window = FWindow->windowHandle();
        if (window && !window->frameMargins().isNull())
            return window->frameMargins();
        if (FForm.GetBorderStyle() == bsNone)
            return {};
        return ProgramFrameMemory().Find(FrameKeyOf(FForm.GetBorderStyle())).value_or(QMargins());
    }

    TForm &FForm;
    TFormWidget *FWindow = nullptr;
    bool FFramed = false;
    // The device pixel ratio the fonts were chosen for.
    qreal FFontRatio = 0.0;
};

TFormWidget::TFormWidget(TForm *Form, TQtForm &Handle)
    : TControlWidget(Form), FForm(Form), FHandle(Handle),
      FScroll(this, [Form] { Guarded(Form, [Form] { Form->ControlsScrolled(); }); })
{}

bool TFormWidget::event(QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride && KeysBeforeActivation()) {
        const auto *key = static_cast<const QKeyEvent *>(Event);
        FAskedFor = TAskedKey{key->key(), key->timestamp()};
        return QCoreApplication::sendEvent(focusWidget(), Event);
    }
    const bool result = QWidget::event(Event);
    switch (Event->type()) {
    case QEvent::WindowActivate:
        Guarded(FForm, [this] { FForm->Activated(TActivation::WindowSystem); });
        break;
    case QEvent::Resize:
        Guarded(FForm, [this] { FForm->ClientResized(); });
        [[fallthrough]];
    case QEvent::Show:
    case QEvent::Move:
        Guarded(FForm, [this] { FHandle.FrameChanged(); });
        if (Event->type() == QEvent::Show)
            Guarded(FForm, [this] { FHandle.ScreenChanged(); });
        break;
    case QEvent::ApplicationPaletteChange:
        // The desktop's colour scheme changed; Qt tells windows only, once
        // its event loop runs.
        Guarded(FForm, [this] { FForm->SystemColoursChanged(); });
        break;
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        Guarded(FForm, [this] { FHandle.ScreenChanged(); });
        break;
    default:
        break;
    }
    return result;
}

} // namespace

std::unique_ptr<TWSForm> TQtWidgetset::CreateForm(TForm &Form)
{
    InstallAccessibility();
    return std::make_unique<TQtForm>(Form);
}

} // namespace Vcl
