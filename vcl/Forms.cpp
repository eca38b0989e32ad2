/*
 * Brings an application's forms up, keeps them laid out and takes them down again, reaching the
 * window system through Vcl::Widgetset(). The expected order is Initialize, AdoptForm for the
 * forms, then Run, which finishes by destroying the components and stopping the window system.
 * Adopting a form publishes its names, reads its description and then runs OnCreate. A start
 * failure leaves FExitCode at 1, which makes Run skip the event loop, while a failure in a handler
 * is shown in a box or on standard error.
 */
#include "vcl/Forms.h"

#include "vcl/Dialogs.h"
#include "vcl/FormReader.h"
#include "vcl/Placement.h"
#include "vcl/Widgetset.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
    // A function-local static is ready whenever it is first asked for, even by a registration
    // object in another source file that is constructed before this file's statics.
    static TIconData icon;
    return icon;
}

// The frame that a form's outer size was designed around: the classic
// window frame at 96 pixels per inch, a 4-pixel sizing border or a 3-pixel
// fixed one, and a 19-pixel caption (16 for a tool window).
TSize ClassicFrame(TFormBorderStyle Style)
{
    // Each pair is the sum of both sides: a sizeable form has 2 * 4 = 8 across and 8 + 19 = 27
    // down, a fixed tool window 2 * 3 = 6 across and 6 + 16 = 22 down.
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

AnsiString MessageOf(const std::exception_ptr &Failure)
{
    // Rethrowing lets the catch clauses sort the failure by type. Failure must not be null, so
    // callers take it from inside a catch block or test it first.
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
    // A control's position is relative to its parent, so each level is scaled by the same ratio on
    // its own. Parent's own bounds are left alone.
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
        // A control comes before the ones inside it. One that cannot take the focus itself is
        // still searched for an inner one that can.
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

void TWidgetset::ReportStartFailure(const AnsiString &Title, const AnsiString &Message)
{
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Message.c_str());
}

void Guarded(TObject *Sender, const std::function<void()> &Body)
{
    try {
        Body();
    } catch (...) {
        // Has to be called from within the catch block, because HandleException finds the failure
        // through std::current_exception().
        Application->HandleException(Sender);
    }
}

} // namespace Vcl

// Returns the entry inside FFields itself, not a copy, or null if no name matches.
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
    SetHandle(Vcl::Widgetset().CreateForm(*this));
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
    ApplyFont();
}

TForm::~TForm()
{
    // The components may still ask for their form while they go.
    DestroyComponents();
}

Vcl::TWSForm &TForm::FormHandle() const
{
    // Dereferences the handle, so code that may run without one, such as PlaceWindow and
    // ScrollOffset, tests Handle() first.
    return static_cast<Vcl::TWSForm &>(*Handle());
}

AnsiString TForm::GetCaption() const
{
    // The caption is kept in UTF-8 and converted on the way in and out, so text set through
    // SetCaptionUtf8 reaches the window without passing through the ANSI code page.
    return Utf8ToAnsi(FCaption);
}

void TForm::SetCaption(const AnsiString &Value)
{
    SetCaptionUtf8(AnsiToUtf8(Value));
}

void TForm::SetCaptionUtf8(const std::string &Value)
{
    FCaption = Value;
    FormHandle().SetCaption(Value);
}

void TForm::SetPixelsPerInch(int Value)
{
    // ScaleForDpi divides by this value, so zero must never get in.
    if (Value <= 0)
        throw Exception("PixelsPerInch must be greater than 0, not " + IntToStr(Value));
    FPixelsPerInch = Value;
}

void TForm::SetTextHeight(int Value)
{
    if (Value <= 0)
        throw Exception("TextHeight must be greater than 0, not " + IntToStr(Value));
    FTextHeight = Value;
    // Both heights start out equal. ScaleForDpi later changes FTextHeight alone, so their ratio
    // records how far the form has been scaled since its design.
    FDesignTextHeight = Value;
}

void TForm::Show()
{
    // The border goes first because ApplyBounds asks the window for its frame. Centring comes
    // after the size is settled, since PlaceWindow gives no position for the centred settings.
    FormHandle().SetBorder(FBorderStyle, FBorderIcons);
    ApplyBounds();
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter)
        FormHandle().CentreOnScreen();
    FormHandle().Show(FWindowState, this == Application->MainForm());
}

void TForm::Close()
{
    FormHandle().Close();
}

template <class TRead> void TForm::Build(TRead Read)
{
    // Publish fills the table before Read looks names up in it, and OnCreate waits until Read has
    // wired it. A failure in Read leaves this method for the caller to handle; one in OnCreate is
    // caught by CallHandler, and the form stays.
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
    const int dpi = Vcl::Widgetset().ScreenPixelsPerInch();
    if (dpi != FPixelsPerInch)
        ScaleForDpi(dpi);
}

void TForm::ScaleForDpi(int Dpi)
{
    if (Dpi <= 0 || Dpi == FPixelsPerInch)
        return;
    // Controls follow the measured height of the scaled font, not the ratio of the resolutions.
    // From 96 to 120, a font height of -12 becomes -15; if that font measures 16 where FTextHeight
    // was 13, a control 65 wide becomes 80. Measuring a copy leaves the form's own font unchanged
    // until the controls have been scaled.
    TFont scaled;
    scaled.AssignQuietly(*Font);
    scaled.SetHeight(MulDiv(Font->GetHeight(), Dpi, FPixelsPerInch));
    const int textHeight = Vcl::Widgetset().TextHeight(scaled);
    ScaleControls(*this, textHeight, FTextHeight);
    // Storing the new values makes a later call scale from the present state, and a repeat with
    // the same Dpi return early.
    FPixelsPerInch = Dpi;
    FTextHeight = textHeight;
    Font->SetHeight(scaled.GetHeight());
}

void TForm::ControlFocused(TWinControl *Control, bool ByMouse)
{
    if (Control == FActiveControl)
        return;
    // Set before DoEnter, so that if entering the control moves the focus on, the nested call
    // compares against this control and its result is not overwritten afterwards.
    FActiveControl = Control;
    ScrollInView(*Control);
    Control->DoEnter(ByMouse);
}

void TForm::ScrollInView(const TControl &Control)
{
    int left = 0;
    int top = 0;
    const TControl *child = &Control;
    // Adds up offsets until child sits directly on this form. A control at (10, 20) in a panel at
    // (100, 50) leaves the loop with 10 and 20, and adding the panel's place gives (110, 70). If
    // the parents run out first, the control is not on this form and nothing scrolls.
    for (; child->GetParent() && child->GetParent() != this; child = child->GetParent()) {
        left += child->GetLeft();
        top += child->GetTop();
    }
    if (child->GetParent() != this)
        return;
    FormHandle().ScrollInView(
        {left + child->GetLeft(), top + child->GetTop(), Control.GetWidth(), Control.GetHeight()});
}

void TForm::ControlDestroyed(TWinControl *Control)
{
    // Without this the pointer would dangle, and a new control at the same address would be taken
    // for the one already focused.
    if (Control == FActiveControl)
        FActiveControl = nullptr;
}

void TForm::Activated(Vcl::TActivation Cause)
{
    if (FormHandle().ControlFocused())
        return; // the window system gives the focus back to where it was
    TWinControl *first = FirstTabStop(*this);
    // With no control to take the focus, the window itself gets it.
    if (!first) {
        FormHandle().FocusWindow();
        return;
    }
    first->WinHandle().SetFocus(Cause == Vcl::TActivation::Keys ? Vcl::TFocusCause::KeysBeforeActivation
                                                                : Vcl::TFocusCause::WindowActivated);
}

void TForm::ApplyBounds()
{
    PlaceWindow(false);
}

void TForm::PlaceWindow(bool KeepPlaceOnScreen)
{
    if (!Handle())
        return;
    const Vcl::TWindowFacts facts = FormHandle().Facts();
    Vcl::TPlacementRequest request;
    request.Designed = {GetLeft(), GetTop(), GetWidth(), GetHeight()};
    request.ClassicFrame = ClassicFrame(FBorderStyle);
    // ScaleForDpi scales the children but not the form's own bounds, which stay as designed. This
    // ratio, 16 / 13 in the example there, passes the scaling on to the placement; it is 1 while
    // nothing has been scaled.
    request.Numerator = FTextHeight;
    request.Denominator = FDesignTextHeight;
    request.Extent = ControlsExtent();
    request.Frame = FBorderStyle == bsNone ? TMargins() : facts.Frame;
    request.Screens = facts.Screens;
    // Current is filled in just for a window that should keep its place; otherwise it stays at its
    // default.
    if (KeepPlaceOnScreen)
        request.Current = facts.Position;
    const Vcl::TPlacement placement = Vcl::PlaceForm(request);
    const bool resizable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    const bool placed = FPosition == poDesigned || FPosition == poDefaultSizeOnly;
    // Settings other than these two pass no position, which leaves the choice to the window system
    // or to the centring in Show.
    FormHandle().Place(placement.Client, resizable, placed ? std::optional(placement.Position) : std::nullopt);
    ClientResized();
}

void TForm::ClientResized()
{
    FormHandle().SetControlsExtent(ControlsExtent());
}

void TForm::ControlsScrolled()
{
    PlaceControls();
}

TPoint TForm::ScrollOffset() const
{
    return Handle() ? FormHandle().ScrollOffset() : TPoint();
}

TSize TForm::ControlsExtent() const
{
    // Finds the furthest right and bottom edges among visible direct children: controls spanning
    // 10 to 85 and 50 to 70 give a width of 85. Hidden ones do not count.
    TSize extent;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl *control = Controls(i);
        if (!control->GetVisible())
            continue;
        extent.Width = std::max(extent.Width, control->GetLeft() + control->GetWidth());
        extent.Height = std::max(extent.Height, control->GetTop() + control->GetHeight());
    }
    return extent;
}

TApplicationIconRegistration::TApplicationIconRegistration(const char *FileName, const unsigned char *Data,
                                                           std::size_t Size)
{
    // Just the pointers are kept, so the data must live until Initialize has used it. A later
    // registration replaces an earlier one.
    ApplicationIcon() = {FileName, Data, Size};
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Run() takes the forms and the window system down. With the window
    // system still up here, the process is ending inside it (Qt ends it
    // when the X server goes away), and its own statics may be gone before
    // this one: taking a window down now would crash, so the system takes
    // back what is left.
    if (Vcl::Widgetset().AbandonAtExit()) {
        AbandonComponents();
        return;
    }
    // The forms' windows go before the window system does.
    DestroyComponents();
}

void TApplication::Initialize(int &argc, char **argv)
{
    // The title is set first because Start takes it and failure reports are headed with it.
    FTitle = TitleFromProgramName(Vcl::Widgetset().ProgramName(argc, argv).c_str());
    AnsiCodePage(); // fixes the code page before the window system starts
    if (!Vcl::Widgetset().Start(argc, argv, FTitle)) {
        FExitCode = 1;
        return;
    }
    const TIconData &icon = ApplicationIcon();
    if (!icon.Data)
        return;
    try {
        Vcl::Widgetset().SetApplicationIcon(icon.FileName, icon.Data, icon.Size);
    } catch (...) {
        // Counts as a start failure too: the exit code becomes 1 and Run will not enter the event
        // loop.
        ReportStartFailure();
    }
}

bool TApplication::AdoptForm(TForm *Form)
{
    // On failure the form is deleted, so the caller must not use it after a false result. The
    // first form read successfully becomes the main one, even if an earlier one failed.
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
    // Must be called from a catch block, since the message comes from the current exception.
    Vcl::Widgetset().ReportStartFailure(FTitle.IsEmpty() ? AnsiString("vcl") : FTitle,
                                        MessageOf(std::current_exception()));
    FExitCode = 1;
}

int TApplication::Run()
{
    int code = FExitCode;
    // With no main form the loop is skipped as well, and the code stays 0 if nothing had failed.
    if (code == 0 && FMainForm && Vcl::Widgetset().Started())
        code = Vcl::Widgetset().Run(*FMainForm);
    // Forms and the window system go now, not in static destruction after
    // main.
    DestroyComponents();
    FMainForm = nullptr;
    Vcl::Widgetset().Stop();
    return code;
}

void TApplication::Terminate()
{
    Vcl::Widgetset().Terminate();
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
    // Outside a catch block there is no current exception, and nothing is shown.
    if (const std::exception_ptr failure = std::current_exception())
        ShowException(MessageOf(failure));
}

void TApplication::ShowException(const AnsiString &Message)
{
    AnsiString text = Message;
    // Ends the text with a full stop unless its last byte sorts at or below '.': "Not found" gains
    // one, while endings such as '!' or ')' stay. The cast makes bytes from 0x80 up count as
    // greater where char is signed.
    if (!text.IsEmpty() && static_cast<unsigned char>(text.Bytes().back()) > '.')
        text += '.';
    // Without the window system, or if the box itself fails, standard error
    // is the only place left to say it.
    bool shown = false;
    if (Vcl::Widgetset().Started()) {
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
    // "/usr/bin/DEMO.exe" loses its directories, then everything from the first dot, and ends as
    // "Demo". A name that starts with a dot gives an empty title.
    std::string name = Argv0 ? Argv0 : "";
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    const std::string title = AnsiToUtf8(AnsiString(name));
    // The first character stays as it is, however many bytes it takes.
    std::size_t first = 0;
    // Steps over UTF-8 continuation bytes, whose top two bits are 10. In "ÉCOLE" the first letter
    // takes two bytes, so first ends at 2 and lowercasing starts at the "C".
    if (!title.empty())
        for (first = 1; first < title.size() && (static_cast<unsigned char>(title[first]) & 0xC0) == 0x80; ++first) {
        }
    return Utf8ToAnsi(title.substr(0, first) + LowerCaseUtf8(title.substr(first)));
}
