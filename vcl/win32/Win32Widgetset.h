#pragma once

// The Win32 widgetset: the window system of the Windows build, user32's
// classic controls in Unicode windows. Library-internal.

#include "vcl/Widgetset.h"

#include <vector>
#include <windows.h>

namespace Vcl {

// A window of the library's, a control's or its own, whose messages come
// to Message first: user32's controls are subclassed, the library's own
// classes are taken over as they are made. A control's window is made only
// once its parent's is, with its parent, place, font and text as they are
// by then (Realize), as the classic library makes its handles: a form's
// controls are made together as it is first shown, each once.
class TWin32Window
{
public:
    TWin32Window() = default;
    virtual ~TWin32Window();
    TWin32Window(const TWin32Window &) = delete;
    TWin32Window &operator=(const TWin32Window &) = delete;

    // Null until the window is made.
    HWND Window() const { return FWindow; }
    // The library's window that Window is, or null.
    static TWin32Window *Of(HWND Window);
    // The control that the window draws, or null.
    virtual TControl *Control() const { return nullptr; }
    // The brush that the window's background is drawn with.
    virtual HBRUSH Background() const;
    // Colours for a child's WM_CTLCOLOR... message; null: the system's.
    virtual HBRUSH ChildColours(HDC) const { return nullptr; }

    // Makes the window, on its parent's, and then its children's.
    void Realize();

protected:
    // Makes the window of this kind as it is now, on Parent (null: a
    // top-level window); the base then takes it over.
    virtual HWND MakeWindow(HWND Parent) = 0;
    // Gives a window just made what was set before it existed.
    virtual void Realized() {}
    // Takes Window over, or lets go of the one it has (null).
    void Attach(HWND Window);
    virtual LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT Default(UINT Msg, WPARAM WParam, LPARAM LParam);
    // Moves this window under Parent, made at once where Parent's is.
    void Adopt(TWin32Window *Parent);
    TWin32Window *ParentWindow() const { return FParent; }

private:
    static LRESULT CALLBACK Procedure(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

    HWND FWindow = nullptr;
    WNDPROC FOriginal = nullptr;
    TWin32Window *FParent = nullptr;
    std::vector<TWin32Window *> FChildren;
};

// Names Window for screen readers, where its own text does not; done once
// the program's first window shows, as nothing needs it before.
void NameForScreenReaders(HWND Window, const std::string &Utf8);
// Gives the names asked for so far, and each one asked for later at once.
void NameForScreenReadersFromNow();
// The program's module, where its window classes and resources are.
HINSTANCE Instance();

// The brush a child window of the library's asks for in a WM_CTLCOLOR...
// message (WParam, LParam), having set its colours; null: the system's.
HBRUSH ChildColoursOf(WPARAM WParam, LPARAM LParam);

// The window of a control's handle, or null.
HWND WindowOf(const TWSControl *Handle);
HWND WindowOf(const TControl *Control);

// What Color is on this system: a system colour's present value.
COLORREF ColorRef(TColor Color);
// A brush of Color, kept for the life of the program.
HBRUSH BrushOf(TColor Color);
// Font, in the character set Charset where it is given (-1: Font's own),
// and condensed to characters Width wide on average (0: as designed); kept
// for the life of the program.
HFONT FontOf(const TFont &Font, int Charset = -1, int Width = 0);
// The character set that shows Text's characters: the Chinese one where
// it holds CJK characters, else Font's own.
int CharsetFor(const std::wstring &Text, const TFont &Font);

// How the next focus change came about; a click unless told otherwise.
enum class TFocusOrigin { Click, Program, Return };
void NoteFocusOrigin(TFocusOrigin Origin);
// The origin of the focus change now being reported, read once.
TFocusOrigin TakeFocusOrigin();

// The Characters that one WM_CHAR delivers: the UTF-16 unit in the ANSI
// code page, one or two bytes; nothing for the first half of a surrogate
// pair, which Pending keeps until its second half comes.
std::string CharactersOf(wchar_t Unit, wchar_t &Pending);

// Gives a windowed control the native keys it receives: WM_CHAR through
// the key path, the focus to the control and its input method.
LRESULT WinControlMessage(TWin32Window &Window, TWinControl &Control, UINT Msg, WPARAM WParam, LPARAM LParam,
                          wchar_t &Pending, const std::function<LRESULT(UINT, WPARAM, LPARAM)> &Default);

// The controls' handles: what every control asks, done on a window, or
// kept for it until it is made.
template <class TInterface> class TWin32Handle : public TInterface, public TWin32Window
{
public:
    explicit TWin32Handle(TControl &AControl) : FControl(AControl) {}

    TControl *Control() const override { return &FControl; }

    void SetParent(TWSControl *Parent) override { Adopt(dynamic_cast<TWin32Window *>(Parent)); }
    void SetBounds(const TBounds &Bounds) override
    {
        FBounds = Bounds;
        if (Window())
            MoveWindow(Window(), Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height, TRUE);
    }
    void SetVisible(bool Value) override
    {
        FVisible = Value;
        if (Window())
            ShowWindow(Window(), Value ? SW_SHOWNA : SW_HIDE);
    }
    void SetEnabled(bool Value) override
    {
        FEnabled = Value;
        if (Window())
            EnableWindow(Window(), Value);
    }
    void SetColor(TColor Value) override
    {
        FColor = Value;
        if (Window())
            InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetTextColor(TColor Value) override
    {
        FTextColor = Value;
        if (Window())
            InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetFont(const TFont &Font) override { ApplyFont(Font); }
    // A window does not follow its parent's font by itself.
    void UseParentFont(const TFont &Font, bool) override { ApplyFont(Font); }
    void SetAccessibleName(const std::string &Utf8) override
    {
        FAccessibleName = Utf8;
        if (Window())
            NameForScreenReaders(Window(), Utf8);
    }
    void SystemColoursChanged() override
    {
        if (Window())
            InvalidateRect(Window(), nullptr, TRUE);
    }

    HBRUSH Background() const override { return BrushOf(FColor); }

protected:
    // The window's font, as it is now.
    virtual HFONT FontFor(const TFont &Font) { return FontOf(Font); }

    void ApplyFont(const TFont &Font)
    {
        FFont = FontFor(Font);
        if (Window() && reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0)) != FFont)
            SendMessageW(Window(), WM_SETFONT, WPARAM(FFont), TRUE);
    }

    // Makes a child window of Class and Style at the control's place.
    HWND MakeChild(HWND Parent, const wchar_t *Class, DWORD Style, DWORD ExStyle, const std::wstring &Text = {})
    {
        return CreateWindowExW(
            ExStyle, Class, Text.c_str(),
            WS_CHILD | WS_CLIPSIBLINGS | Style | (FVisible ? WS_VISIBLE : 0) | (FEnabled ? 0 : WS_DISABLED),
            FBounds.Left, FBounds.Top, FBounds.Width, FBounds.Height, Parent, nullptr, Instance(), nullptr);
    }

    void Realized() override
    {
        if (FFont)
            SendMessageW(Window(), WM_SETFONT, WPARAM(FFont), FALSE);
        if (!FAccessibleName.empty())
            NameForScreenReaders(Window(), FAccessibleName);
    }

    TControl &FControl;
    TBounds FBounds;
    bool FVisible = true;
    bool FEnabled = true;
    HFONT FFont = nullptr;
    TColor FColor = clWindow;
    TColor FTextColor = clWindowText;
    std::string FAccessibleName;
};

// The same for windowed controls: focus.
template <class TInterface> class TWin32WinHandle : public TWin32Handle<TInterface>
{
public:
    using TWin32Handle<TInterface>::TWin32Handle;
    using TWin32Handle<TInterface>::Window;

    // Tab follows the form's tab list, which the message loop asks.
    void SetTabStop(bool) override {}
    bool Focused() const override { return Window() && GetFocus() == Window(); }
    void SetFocus(TFocusCause) override
    {
        if (!Window())
            return; // it takes the focus as its form is activated
        NoteFocusOrigin(TFocusOrigin::Program);
        ::SetFocus(Window());
    }
    void SetTabChain(const std::vector<TWSWinControl *> &) override {}
};

class TWin32Widgetset : public TWidgetset
{
public:
    std::unique_ptr<TWSLabel> CreateLabel(TLabel &Label) override;
    std::unique_ptr<TWSEdit> CreateEdit(TEdit &Edit) override;
    std::unique_ptr<TWSMemo> CreateMemo(TMemo &Memo) override;
    std::unique_ptr<TWSForm> CreateForm(TForm &Form) override;

    AnsiString ProgramName(int argc, char **argv) override;
    bool Start(int &argc, char **argv, const AnsiString &Title) override;
    bool Started() const override { return FStarted; }
    int Run(TForm &MainForm) override;
    void Terminate() override;
    void Stop() override;
    bool AbandonAtExit() override { return false; }
    void SetApplicationIcon(const char *, const unsigned char *, std::size_t) override {}

    void ReportStartFailure(const AnsiString &Title, const AnsiString &Message) override;
    void ShowMessageBox(const AnsiString &Msg, bool StopIcon) override;

    int ScreenPixelsPerInch() const override;
    int TextHeight(const TFont &Font) const override;

private:
    bool FStarted = false;
};

// The icon compiled into the program, or the system's.
HICON ProgramIcon(bool Small);

// Takes messages from the queue and dispatches them until Done says so
// or the program is to end. False when it is to end (WM_QUIT, which is
// posted again for the outer loop).
bool PumpMessages(const std::function<bool()> &Done);

// While a message box is open, every key goes to it.
class TKeyReceiver
{
public:
    virtual ~TKeyReceiver() = default;
    // A key went down; Ctrl, Shift and Alt are as the queue had them.
    virtual void KeyDown(WPARAM Key) = 0;
};
void SetKeyReceiver(TKeyReceiver *Receiver);

// Input methods for ImeName, on systems with a double-byte code page.
void NoteStartupKeyboardLayout();
void ImeEntered(const AnsiString &ImeName);
void ImeLeft(const AnsiString &ImeName);

} // namespace Vcl
