#include "vcl/Forms.h"

#include "vcl/AutoScroll.h"
#include "vcl/DesktopAppearance.h"
#include "vcl/Dialogs.h"
#include "vcl/FormReader.h"
#include "vcl/FrameMemory.h"
#include "vcl/InputMethodWatch.h"
#include "vcl/InputMethods.h"
#include "vcl/Placement.h"
#include "vcl/Platform.h"
#include "vcl/StopSignals.h"
#include "vcl/Widgets.h"
#include "vcl/XpmImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

TApplication TheApplication;

struct TIconData
{
    const char *FileName = nullptr;
    const unsigned char *Data = nullptr;
    std::size_t Size = 0;
};

TIconData &ApplicationIcon()
{
    static TIconData icon;
    return icon;
}

void SetApplicationIcon()
{
    const TIconData &icon = ApplicationIcon();
    if (!icon.Data)
        return;
    const QByteArray format = QFileInfo(QString::fromLocal8Bit(icon.FileName)).suffix().toUpper().toLatin1();
    const QImage picture = format == "XPM" ? Vcl::XpmImage({reinterpret_cast<const char *>(icon.Data), icon.Size})
                                           : QImage::fromData(icon.Data, int(icon.Size));
    if (picture.isNull())
        throw Exception(AnsiString("the icon ") + icon.FileName + " is not a picture Qt can read");
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

// The top-level widget of a form.
class TFormWidget : public Vcl::TControlWidget<QWidget>
{
public:
    explicit TFormWidget(TForm *Form)
        : TControlWidget(Form), FForm(Form),
          FScroll(this, [Form] { Vcl::Guarded(Form, [Form] { Form->ControlsScrolled(); }); })
    {}

    Vcl::TAutoScroll &Scroll() { return FScroll; }
    const Vcl::TAutoScroll &Scroll() const { return FScroll; }

protected:
    // A key that a child did not take comes up here too; the form's own
    // OnKeyPress only sees keys typed while the form itself has the focus.
    bool ReceivesKeys() const override { return hasFocus() || !focusWidget(); }

    bool event(QEvent *Event) override
    {
        const bool result = QWidget::event(Event);
        switch (Event->type()) {
        case QEvent::WindowActivate:
            Vcl::Guarded(FForm, [this] { FForm->Activated(); });
            break;
        case QEvent::Resize:
            Vcl::Guarded(FForm, [this] { FForm->ClientResized(); });
            [[fallthrough]];
        case QEvent::Show:
        case QEvent::Move:
            Vcl::Guarded(FForm, [this] { FForm->FrameChanged(); });
            if (Event->type() == QEvent::Show)
                Vcl::Guarded(FForm, [this] { FForm->ScreenChanged(); });
            break;
        case QEvent::ApplicationPaletteChange:
            Vcl::Guarded(FForm, [this] { FForm->PaletteChanged(); });
            break;
        case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
#endif
            Vcl::Guarded(FForm, [this] { FForm->ScreenChanged(); });
            break;
        default:
            break;
        }
        return result;
    }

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
    Vcl::TAutoScroll FScroll;
};

TFormWidget *FormWidgetOf(const TForm *Form)
{
    return static_cast<TFormWidget *>(Form->Widget());
}

// The frame that a form's outer size was designed around: the classic
// window frame at 96 pixels per inch, a 4-pixel sizing border or a 3-pixel
// fixed one, and a 19-pixel caption (16 for a tool window).
QSize ClassicFrame(TFormBorderStyle Style)
{
    switch (Style) {
    case bsNone:
        return {0, 0};
    case bsSizeable:
        return {8, 27};
    case bsSizeToolWin:
        return {8, 24};
    case bsToolWindow:
        return {6, 22};
    case bsSingle:
    case bsDialog:
        break;
    }
    return {6, 25};
}

std::string FrameKeyOf(TFormBorderStyle Style)
{
    return Vcl::FrameKey(int(Style), Vcl::ScreenPixelsPerInch());
}

// The frame around a form's window, or, until the window manager has
// framed it, the one it drew on the last start.
QMargins FrameOf(const QWidget *Widget, TFormBorderStyle Style)
{
    const QWindow *window = Widget->windowHandle();
    if (window && !window->frameMargins().isNull())
        return window->frameMargins();
    if (Style == bsNone)
        return {};
    return Vcl::ProgramFrameMemory().Find(FrameKeyOf(Style)).value_or(QMargins());
}

void RememberFrame(TFormBorderStyle Style, const QMargins &Frame)
{
    const std::string failure = Vcl::ProgramFrameMemory().Remember(FrameKeyOf(Style), Frame);
    if (!failure.empty())
        std::fprintf(stderr, "%s: the window frame is not remembered for the next start: %s\n",
                     Application->Title().c_str(), failure.c_str());
}

AnsiString MessageOf(const std::exception_ptr &Failure)
{
    try {
        std::rethrow_exception(Failure);
    } catch (const Exception &failure) {
        return failure.Message;
    } catch (const std::exception &failure) {
        return failure.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void ScaleControls(TWinControl &Parent, int Numerator, int Denominator)
{
    for (int i = 0; i < Parent.ControlCount(); ++i) {
        TControl *control = Parent.Controls(i);
        control->SetBounds(
            MulDiv(control->GetLeft(), Numerator, Denominator), MulDiv(control->GetTop(), Numerator, Denominator),
            MulDiv(control->GetWidth(), Numerator, Denominator), MulDiv(control->GetHeight(), Numerator, Denominator));
        if (auto *windowed = dynamic_cast<TWinControl *>(control))
            ScaleControls(*windowed, Numerator, Denominator);
    }
}

// The first control in tab order, depth first, that can take the focus.
TWinControl *FirstTabStop(const TWinControl &Parent)
{
    for (TWinControl *control : Parent.TabList()) {
        if (control->GetTabStop() && control->CanFocus())
            return control;
        if (TWinControl *inner = FirstTabStop(*control))
            return inner;
    }
    return nullptr;
}

} // namespace

TApplication *Application = &TheApplication;

namespace Vcl {

void Guarded(TObject *Sender, const std::function<void()> &Body)
{
    try {
        Body();
    } catch (...) {
        Application->HandleException(Sender);
    }
}

} // namespace Vcl

TPublisher::TFieldEntry *TPublisher::FindField(const AnsiString &Name)
{
    for (TFieldEntry &field : FFields)
        if (SameText(field.Name.c_str(), Name))
            return &field;
    return nullptr;
}

const TPublisher::THandlerEntry *TPublisher::FindHandler(const AnsiString &Name) const
{
    for (const THandlerEntry &handler : FHandlers)
        if (SameText(handler.Name.c_str(), Name))
            return &handler;
    return nullptr;
}

TForm::TForm(TComponent *AOwner, const char *FormClassName) : TWinControl(AOwner), FClassName(FormClassName)
{
    Vcl::KeepKeysFromInputMethodPopups();
    auto *widget = new TFormWidget(this);
    widget->setAttribute(Qt::WA_InputMethodEnabled);
    widget->setFocusPolicy(Qt::NoFocus);
    SetWidget(widget);
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
    ApplyFont();
    FFontRatio = Vcl::ScreenDevicePixelRatio();
}

TForm::~TForm()
{
    // The components may still ask for their form while they go.
    DestroyComponents();
}

AnsiString TForm::GetCaption() const
{
    return Vcl::FromUnicode(Widget()->windowTitle());
}

void TForm::SetCaption(const AnsiString &Value)
{
    SetCaptionText(Vcl::ToUnicode(Value));
}

void TForm::SetCaptionText(const QString &Value)
{
    Widget()->setWindowTitle(Value);
}

void TForm::SetPixelsPerInch(int Value)
{
    if (Value <= 0)
        throw Exception("PixelsPerInch must be greater than 0, not " + IntToStr(Value));
    FPixelsPerInch = Value;
}

void TForm::SetTextHeight(int Value)
{
    if (Value <= 0)
        throw Exception("TextHeight must be greater than 0, not " + IntToStr(Value));
    FTextHeight = Value;
    FDesignTextHeight = Value;
}

void TForm::Show()
{
    QWidget *widget = Widget();
    ApplyWindowFlags();
    ApplyBounds();
    PlaceOnScreen();
    // Set before the window is mapped, so that the desktop sees it at once.
    if (this == Application->MainForm())
        Vcl::SetIconName(widget, Vcl::ToUnicode(Application->Title()));
    switch (FWindowState) {
    case wsMaximized:
        widget->showMaximized();
        break;
    case wsMinimized:
        widget->showMinimized();
        break;
    case wsNormal:
        widget->show();
        break;
    }
}

void TForm::Close()
{
    Widget()->close();
}

template <class TRead> void TForm::Build(TRead Read)
{
    TPublisher publisher(this);
    Publish(publisher);
    Read(publisher);
    if (OnCreate)
        Application->CallHandler(this, [this] { OnCreate(this); });
}

void TForm::ReadDescription()
{
    Build([this](TPublisher &publisher) { Vcl::ReadForm(*this, publisher); });
}

void TForm::ReadDescription(const std::string &Text, const std::string &SourceName)
{
    Build([&](TPublisher &publisher) { Vcl::ReadForm(*this, publisher, Text, SourceName); });
}

void TForm::Publish(TPublisher &) {}

void TForm::Loaded()
{
    const int dpi = Vcl::ScreenPixelsPerInch();
    if (dpi != FPixelsPerInch)
        ScaleForDpi(dpi);
}

void TForm::ScaleForDpi(int Dpi)
{
    if (Dpi <= 0 || Dpi == FPixelsPerInch)
        return;
    TFont scaled;
    scaled.AssignQuietly(*Font);
    scaled.SetHeight(MulDiv(Font->GetHeight(), Dpi, FPixelsPerInch));
    const int textHeight = QFontMetrics(Vcl::ToQFont(scaled)).height();
    ScaleControls(*this, textHeight, FTextHeight);
    FPixelsPerInch = Dpi;
    FTextHeight = textHeight;
    Font->SetHeight(scaled.GetHeight());
}

void TForm::ControlFocused(TWinControl *Control, bool ByMouse)
{
    if (Control == FActiveControl)
        return;
    FActiveControl = Control;
    ScrollInView(*Control);
    Control->DoEnter(ByMouse);
}

void TForm::ScrollInView(const TControl &Control)
{
    int left = 0;
    int top = 0;
    const TControl *child = &Control;
    for (; child->GetParent() && child->GetParent() != this; child = child->GetParent()) {
        left += child->GetLeft();
        top += child->GetTop();
    }
    if (child->GetParent() != this)
        return;
    FormWidgetOf(this)->Scroll().ScrollInView(
        QRect(left + child->GetLeft(), top + child->GetTop(), Control.GetWidth(), Control.GetHeight()));
}

void TForm::ControlDestroyed(TWinControl *Control)
{
    if (Control == FActiveControl)
        FActiveControl = nullptr;
}

void TForm::Activated()
{
    QWidget *widget = Widget();
    if (widget->focusWidget())
        return; // Qt gives the focus back to where it was
    if (TWinControl *first = FirstTabStop(*this))
        first->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    else
        widget->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::ScreenChanged()
{
    const qreal ratio = Vcl::DevicePixelRatioOf(Widget());
    if (ratio == FFontRatio)
        return;
    FFontRatio = ratio;
    const Vcl::TRatioScope scope(ratio);
    FontsChosenAgain();
}

void TForm::PaletteChanged()
{
    SystemColoursChanged();
}

void TForm::FrameChanged()
{
    const QWindow *window = Widget()->windowHandle();
    if (FFramed || !window || !Widget()->isVisible())
        return;
    if (window->frameMargins().isNull())
        return;
    FFramed = true;
    // A maximized or minimized window's frame is not the one it opens with.
    if (FWindowState == wsNormal)
        RememberFrame(FBorderStyle, window->frameMargins());
    // Placed on a scaled screen before its frame was known, with the
    // classic one scaled, a window that lies on the screen framed stays
    // there rather than move by a few pixels a moment after it appeared.
    PlaceWindow(true);
}

void TForm::ApplyBounds()
{
    PlaceWindow(false);
}

void TForm::PlaceWindow(bool KeepPlaceOnScreen)
{
    QWidget *widget = Widget();
    if (!widget)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const TPoint extent = ControlsExtent();
    Vcl::TPlacementRequest request;
    request.Designed = QRect(GetLeft(), GetTop(), GetWidth(), GetHeight());
    request.ClassicFrame = ClassicFrame(FBorderStyle);
    request.Numerator = FTextHeight;
    request.Denominator = FDesignTextHeight;
    request.Extent = QSize(extent.X, extent.Y);
    request.Frame = FrameOf(widget, FBorderStyle);
    request.Available = screen ? screen->availableGeometry() : QRect();
    if (KeepPlaceOnScreen)
        request.Current = widget->frameGeometry().topLeft();
    const Vcl::TPlacement placement = Vcl::PlaceForm(request);
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin)
        widget->resize(placement.Client);
    else
        widget->setFixedSize(placement.Client);
    if (FPosition == poDesigned || FPosition == poDefaultSizeOnly)
        widget->move(placement.Position);
    ClientResized();
}

void TForm::ClientResized()
{
    const TPoint extent = ControlsExtent();
    FormWidgetOf(this)->Scroll().Update(QSize(extent.X, extent.Y));
}

void TForm::ControlsScrolled()
{
    PlaceControls();
}

TPoint TForm::ScrollOffset() const
{
    const QPoint offset = FormWidgetOf(this)->Scroll().Offset();
    return {offset.x(), offset.y()};
}

TPoint TForm::ControlsExtent() const
{
    TPoint extent;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl *control = Controls(i);
        if (!control->GetVisible())
            continue;
        extent.X = std::max(extent.X, control->GetLeft() + control->GetWidth());
        extent.Y = std::max(extent.Y, control->GetTop() + control->GetHeight());
    }
    return extent;
}

void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (FBorderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (FBorderIcons.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        const bool hasMinMax = FBorderStyle == bsSizeable || FBorderStyle == bsSingle;
        if (hasMinMax && FBorderIcons.Contains(biMinimize))
            flags |= Qt::WindowMinimizeButtonHint;
        if (hasMinMax && FBorderIcons.Contains(biMaximize))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    Widget()->setWindowFlags(flags);
}

void TForm::PlaceOnScreen()
{
    if (FPosition != poScreenCenter && FPosition != poDesktopCenter)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = Widget()->frameGeometry().size();
    Widget()->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

TApplicationIconRegistration::TApplicationIconRegistration(const char *FileName, const unsigned char *Data,
                                                           std::size_t Size)
{
    ApplicationIcon() = {FileName, Data, Size};
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Run() takes the forms and the toolkit down. With the toolkit still up
    // here, the process is ending inside it (Qt ends it when the X server
    // goes away), and Qt's own statics may be gone before this one: taking
    // a widget down now would crash, so the system takes back what is left.
    if (FQtApplication) {
        static_cast<void>(FQtApplication.release());
        AbandonComponents();
        return;
    }
    // The forms' widgets go before the toolkit does.
    DestroyComponents();
}

void TApplication::Initialize(int &argc, char **argv)
{
    FTitle = TitleFromProgramName(argc > 0 ? argv[0] : "");
    AnsiCodePage(); // fixes the locale's character set before Qt starts
    if (!QCoreApplication::instance()) {
        const Vcl::TPlatformChoice platform = Vcl::ChoosePlatform(Vcl::ProbeSession());
        if (!platform.Error.empty()) {
            std::fprintf(stderr, "%s: %s\n", FTitle.c_str(), platform.Error.c_str());
            FExitCode = 1;
            return;
        }
        if (!platform.Platform.empty())
            qputenv("QT_QPA_PLATFORM", platform.Platform.c_str());
        if (!platform.Note.empty())
            std::fprintf(stderr, "%s: %s\n", FTitle.c_str(), platform.Note.c_str());
        // Forms are laid out in pixels and scaled by the library itself.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        Vcl::HushQtSelfChecks();
        Vcl::PrepareInputMethodFrontend();
        FQtApplication = std::make_unique<QApplication>(argc, argv);
        Vcl::StartInputMethodWatch();
    }
    QApplication::setStyle(QStringLiteral("Windows"));
    Vcl::ChooseSystemColours();
    Vcl::FollowDesktopAppearance();
    try {
        SetApplicationIcon();
    } catch (...) {
        ReportStartFailure();
    }
}

bool TApplication::AdoptForm(TForm *Form)
{
    try {
        Form->ReadDescription();
    } catch (...) {
        ReportStartFailure();
        delete Form;
        return false;
    }
    if (!FMainForm)
        FMainForm = Form;
    return true;
}

void TApplication::ReportStartFailure()
{
    const AnsiString message = MessageOf(std::current_exception());
    std::fprintf(stderr, "%s: %s\n", FTitle.IsEmpty() ? "vcl" : FTitle.c_str(), message.c_str());
    FExitCode = 1;
}

int TApplication::Run()
{
    int code = FExitCode;
    if (code == 0 && FMainForm && QCoreApplication::instance()) {
        // Said once the program is sure to show a window: a start that fails
        // says only why.
        if (const QString note = Vcl::MissingFontsNote(); !note.isEmpty())
            std::fprintf(stderr, "%s: %s\n", FTitle.c_str(), note.toLocal8Bit().constData());
        FMainForm->Show();
        Vcl::CatchStopSignals();
        code = QApplication::exec();
        // The focus does not leave a control that goes with its window.
        Vcl::RestoreInputMethod();
    }
    // Forms and the toolkit go now, not in static destruction after main.
    DestroyComponents();
    FMainForm = nullptr;
    FQtApplication.reset();
    if (const int signal = Vcl::CaughtStopSignal())
        Vcl::RaiseStopSignal(signal);
    return code;
}

void TApplication::Terminate()
{
    QCoreApplication::quit();
}

bool TApplication::CallHandler(TObject *Sender, const std::function<void()> &Handler)
{
    try {
        Handler();
        return true;
    } catch (...) {
        HandleException(Sender);
        return false;
    }
}

void TApplication::HandleException(TObject *)
{
    if (const std::exception_ptr failure = std::current_exception())
        ShowException(MessageOf(failure));
}

void TApplication::ShowException(const AnsiString &Message)
{
    AnsiString text = Message;
    if (!text.IsEmpty() && static_cast<unsigned char>(text.Bytes().back()) > '.')
        text += '.';
    // Without the toolkit, or if the box itself fails, standard error is
    // the only place left to say it.
    bool shown = false;
    if (QCoreApplication::instance()) {
        try {
            ShowStopMessage(text);
            shown = true;
        } catch (...) {
        }
    }
    if (!shown)
        std::fprintf(stderr, "%s: %s\n", FTitle.c_str(), text.c_str());
}

AnsiString TApplication::TitleFromProgramName(const char *Argv0)
{
    std::string name = Argv0 ? Argv0 : "";
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    QString title = QString::fromLocal8Bit(name.c_str());
    if (title.size() > 1) {
        const qsizetype first = title.at(0).isHighSurrogate() && title.size() > 2 ? 2 : 1;
        title = title.left(first) + title.mid(first).toLower();
    }
    return Vcl::FromUnicode(title);
}
