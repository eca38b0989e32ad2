#pragma once

// Forms, their published tables, and the application object.

#include "vcl/Controls.h"

#include <memory>
#include <string>
#include <vector>

class TForm;

namespace Vcl {
class TWSForm;

// Why a form's window counts as active.
enum class TActivation {
    WindowSystem, // the window system made it active
    // Keys reached it first: a Wayland client hears of its activation a
    // round trip after the compositor's keyboard focus and its keys.
    Keys
};
} // namespace Vcl

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// The published table of a form class: the component references and event
// handlers that its form description refers to by name.
class TPublisher
{
public:
    explicit TPublisher(TForm *Form) : FForm(Form) {}

    // Reference is set to the component of that name, which must be a T.
    template <class T> void Field(const char *Name, T *&Reference)
    {
        FFields.push_back({Name, [&Reference](TComponent *Component) {
                               auto *typed = dynamic_cast<T *>(Component);
                               if (typed)
                                   Reference = typed;
                               return typed != nullptr;
                           }});
    }

    template <class F> void Handler(const char *Name, void (F::*Method)(TObject *, char &))
    {
        F *self = Self<F>();
        FHandlers.push_back({Name, [self, Method](TObject *Sender, char &Key) { (self->*Method)(Sender, Key); }, {}});
    }

    template <class F> void Handler(const char *Name, void (F::*Method)(TObject *))
    {
        F *self = Self<F>();
        FHandlers.push_back({Name, {}, [self, Method](TObject *Sender) { (self->*Method)(Sender); }});
    }

    // Handlers that are not methods of the form class.
    void KeyPressHandler(const char *Name, TKeyPressEvent Event) { FHandlers.push_back({Name, std::move(Event), {}}); }
    void NotifyHandler(const char *Name, TNotifyEvent Event) { FHandlers.push_back({Name, {}, std::move(Event)}); }

    struct TFieldEntry
    {
        std::string Name;
        std::function<bool(TComponent *)> Assign;
        bool Filled = false;
    };
    struct THandlerEntry
    {
        std::string Name;
        TKeyPressEvent KeyPress;
        TNotifyEvent Notify;
    };

    TFieldEntry *FindField(const AnsiString &Name);
    const THandlerEntry *FindHandler(const AnsiString &Name) const;
    std::vector<TFieldEntry> &Fields() { return FFields; }

private:
    template <class F> F *Self() const
    {
        auto *self = dynamic_cast<F *>(FForm);
        if (!self)
            throw Exception("A handler of another form class was published");
        return self;
    }

    TForm *FForm;
    std::vector<TFieldEntry> FFields;
    std::vector<THandlerEntry> FHandlers;
};

class TForm : public TWinControl
{
public:
    // FormClassName names the form class; its form description is found
    // under that name.
    TForm(TComponent *AOwner, const char *FormClassName);
    ~TForm() override;
    const char *ClassName() const override { return FClassName.c_str(); }

    AnsiString GetCaption() const;
    void SetCaption(const AnsiString &Value);
    void SetCaptionUtf8(const std::string &Value);
    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    int GetTextHeight() const { return FTextHeight; }
    void SetTextHeight(int Value);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }

    TProperty<&TForm::GetCaption, &TForm::SetCaption> Caption{this};
    TProperty<&TForm::GetBorderStyle, &TForm::SetBorderStyle> BorderStyle{this};
    TProperty<&TForm::GetBorderIcons, &TForm::SetBorderIcons> BorderIcons{this};
    TProperty<&TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};
    TProperty<&TForm::GetPosition, &TForm::SetPosition> Position{this};
    TProperty<&TForm::GetPixelsPerInch, &TForm::SetPixelsPerInch> PixelsPerInch{this};
    TProperty<&TForm::GetTextHeight, &TForm::SetTextHeight> TextHeight{this};
    TProperty<&TForm::GetKeyPreview, &TForm::SetKeyPreview> KeyPreview{this};

    TNotifyEvent OnCreate;

    // The control that the focus last entered on this form.
    TWinControl *ActiveControl() const { return FActiveControl; }

    void Show();
    void Close();

    // Builds the form from its form description: components, properties,
    // references and handlers; then calls OnCreate. Raises EFormError.
    void ReadDescription();
    // The same from description Text; SourceName names it in errors.
    void ReadDescription(const std::string &Text, const std::string &SourceName);

    // Adapts the form designed at PixelsPerInch to a screen of Dpi pixels
    // per inch: the font height by Dpi / PixelsPerInch, then every
    // component's bounds by the new font's text height / TextHeight.
    void ScaleForDpi(int Dpi);

    // The library's focus bookkeeping, called by the form's controls.
    void ControlFocused(TWinControl *Control, bool ByMouse);
    void ControlDestroyed(TWinControl *Control);
    // The window became active, or keys came to it first: the focus goes
    // where activation puts it if it has no place yet, so that those keys
    // reach the control that would have had them.
    void Activated(Vcl::TActivation Cause);
    // Sizes and places the window; with KeepPlaceOnScreen, a window on a
    // scaled screen that lies on it as it is stays where it is (the window
    // system framed it since it was first placed).
    void PlaceWindow(bool KeepPlaceOnScreen);
    // The client area changed size: scroll bars where the controls need them.
    void ClientResized();
    // The scroll bars moved: the controls follow.
    void ControlsScrolled();
    TPoint ScrollOffset() const override;
    // Scrolls the form so that Control is in view.
    void ScrollInView(const TControl &Control);

    // After reading: adapts a form designed at another resolution.
    void Loaded() override;

protected:
    virtual void Publish(TPublisher &Publisher);
    void ApplyBounds() override;

private:
    template <class TRead> void Build(TRead Read);
    // How far the controls reach, right and down.
    TSize ControlsExtent() const;
    Vcl::TWSForm &FormHandle() const;

    std::string FClassName;
    std::string FCaption; // UTF-8
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDefaultPosOnly;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    // TextHeight as designed: the form's client area scales by
    // TextHeight over it, as its controls did.
    int FDesignTextHeight = 13;
    bool FKeyPreview = false;
    TWinControl *FActiveControl = nullptr;
};

// Creates a form of class T owned by Owner and builds it from its form
// description.
template <class T> T *CreateFormFromDescription(TComponent *Owner)
{
    auto form = std::make_unique<T>(Owner);
    form->ReadDescription();
    return form.release(); // Owner deletes it
}

class TApplication : public TComponent
{
public:
    TApplication();
    ~TApplication() override;
    const char *ClassName() const override { return "TApplication"; }

    // Starts the window system. Without a display it reports so and Run()
    // returns 1.
    void Initialize(int &argc, char **argv);

    // Creates a form of class T from its description; the first becomes the
    // main form. A form that cannot be built is reported and Run() returns 1.
    template <class T> void CreateForm(T *&Reference)
    {
        Reference = nullptr;
        if (FExitCode != 0)
            return;
        try {
            T *form = new T(this);
            Reference = form;
            if (!AdoptForm(form))
                Reference = nullptr;
        } catch (...) {
            Reference = nullptr;
            ReportStartFailure();
        }
    }

    // Shows the main form and runs the message loop until it closes.
    int Run();
    void Terminate();

    TForm *MainForm() const { return FMainForm; }

    AnsiString GetTitle() const { return FTitle; }
    void SetTitle(const AnsiString &Value) { FTitle = Value; }
    TProperty<&TApplication::GetTitle, &TApplication::SetTitle> Title{this};

    // Runs an event handler; a failure goes to HandleException. Returns
    // false when the handler failed.
    bool CallHandler(TObject *Sender, const std::function<void()> &Handler);
    // Reports the exception being handled (call it in a catch block).
    void HandleException(TObject *Sender);
    // The default report: a stop box with the title as caption.
    void ShowException(const AnsiString &Message);

    // The title that a program started as Argv0 gets: its file name without
    // folder, cut at the first full stop, all but the first character in
    // lower case.
    static AnsiString TitleFromProgramName(const char *Argv0);

private:
    bool AdoptForm(TForm *Form);
    void ReportStartFailure();

    TForm *FMainForm = nullptr;
    AnsiString FTitle;
    int FExitCode = 0;
};

extern TApplication *Application;

// Made by the source that vcl_add_icon() compiles into a program: the
// picture (XPM or PNG) that its windows show as their icon.
class TApplicationIconRegistration
{
public:
    TApplicationIconRegistration(const char *FileName, const unsigned char *Data, std::size_t Size);
};
