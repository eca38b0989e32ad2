#pragma once

// What the class library asks of a window system. The core (components,
// properties, the form reader, focus and tab order, the key path, the
// rules of the message box and of the application) knows no window system:
// it holds one native object per control through these interfaces, and a
// widgetset implements them, vcl/qt/ on Linux, vcl/win32/ on Windows; a
// build links exactly one. Library-internal: the programs never include it.
//
// Texts cross this boundary in UTF-8 and keep their control characters;
// how a control shows them is the widgetset's affair.

#include "vcl/Forms.h"
#include "vcl/Placement.h"
#include "vcl/StdCtrls.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vcl {

// Runs Body and hands any failure to Application->HandleException, so that
// no exception crosses a window system's event loop or window procedure.
void Guarded(TObject *Sender, const std::function<void()> &Body);

// How the focus came to a control, which decides whether an edit box
// selects its text.
enum class TFocusCause {
    Program,         // SetFocus, or Tab from another control
    WindowActivated, // the window became active and the control was first
    // Keys reached the window before the window system had made it active,
    // and the control was first: the control enters now, since the focus
    // event of the activation comes only after them.
    KeysBeforeActivation
};

// The native side of one control. The control owns it, and it lives no
// longer than the control.
class TWSControl
{
public:
    virtual ~TWSControl() = default;

    // Puts the native control into Parent's, or takes it out (null).
    virtual void SetParent(TWSControl *Parent) = 0;
    // Bounds in the parent's client area, scrolled as the parent is.
    virtual void SetBounds(const TBounds &Bounds) = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual void SetColor(TColor Value) = 0;
    virtual void SetTextColor(TColor Value) = 0;
    // The control's own font.
    virtual void SetFont(const TFont &Font) = 0;
    // The control draws in its parent's font, Font, and follows it; WasOwn:
    // it had a font of its own until now.
    virtual void UseParentFont(const TFont &Font, bool WasOwn) = 0;
    // What a screen reader calls the control; empty: the widgetset's own.
    virtual void SetAccessibleName(const std::string &Utf8) = 0;
    // The desktop's colours changed: whatever the control draws in them
    // of its own follows.
    virtual void SystemColoursChanged() {}
};

class TWSWinControl : public TWSControl
{
public:
    virtual void SetTabStop(bool Value) = 0;
    virtual bool Focused() const = 0;
    virtual void SetFocus(TFocusCause Cause) = 0;
    // Tab moves the focus through Chain, a parent's windowed children in
    // tab order.
    virtual void SetTabChain(const std::vector<TWSWinControl *> &Chain) = 0;
};

class TWSLabel : public TWSControl
{
public:
    virtual void SetCaption(const std::string &Utf8) = 0;
    // The size the caption takes in the label's font, for AutoSize.
    virtual TSize AutoSized() = 0;
    // Draws the caption so that it fits Width where the font allows.
    virtual void FitToWidth(int Width) = 0;
};

class TWSEdit : public TWSWinControl
{
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string &Utf8) = 0;
    // 0: no limit.
    virtual void SetMaxLength(int Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual void SelectAll() = 0;
};

class TWSMemo : public TWSWinControl
{
public:
    // The lines; the text always ends with a line break after the last.
    virtual int LineCount() const = 0;
    virtual std::string Line(int Index) const = 0;
    // Appends a line at the very end, moves the caret behind it and
    // scrolls it into view.
    virtual void AddLine(const std::string &Utf8) = 0;
    virtual void Clear() = 0;
    virtual void SetScrollBars(TScrollStyle Value) = 0;
    virtual void SetWordWrap(bool Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
};

// What the window system knows of a form's window, for its placement.
struct TWindowFacts
{
    // The frame around the client area; empty until it is known.
    TMargins Frame;
    // The desktop's screens, the primary one first; none where unknown.
    std::vector<TScreenArea> Screens;
    // Where the outer window lies now, frame included.
    TPoint Position;
};

class TWSForm : public TWSWinControl
{
public:
    virtual void SetCaption(const std::string &Utf8) = 0;
    virtual void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) = 0;
    // Shows the window; MainForm: the application's own, whose taskbar
    // entry carries the application's title.
    virtual void Show(TWindowState State, bool MainForm) = 0;
    virtual void Close() = 0;

    virtual TWindowFacts Facts() const = 0;
    // Sizes the client area and, where Position is given, places the
    // outer window there. Resizable: the user may resize the window.
    virtual void Place(TSize Client, bool Resizable, std::optional<TPoint> Position) = 0;
    virtual void CentreOnScreen() = 0;

    // Where the form's controls reach, right and down: the client area
    // scrolls where it cannot hold them.
    virtual void SetControlsExtent(TSize Extent) = 0;
    virtual TPoint ScrollOffset() const = 0;
    virtual void ScrollInView(const TBounds &Bounds) = 0;

    // Whether a control of the window holds the focus (it gets it back as
    // the window is activated again).
    virtual bool ControlFocused() const = 0;
    // The window itself takes the keyboard focus.
    virtual void FocusWindow() = 0;
};

// The window system as a whole: it makes the native controls, runs the
// application and shows the message boxes.
class TWidgetset
{
public:
    virtual ~TWidgetset() = default;

    virtual std::unique_ptr<TWSLabel> CreateLabel(TLabel &Label) = 0;
    virtual std::unique_ptr<TWSEdit> CreateEdit(TEdit &Edit) = 0;
    virtual std::unique_ptr<TWSMemo> CreateMemo(TMemo &Memo) = 0;
    virtual std::unique_ptr<TWSForm> CreateForm(TForm &Form) = 0;

    // The name the program was started by (argv[0], or what the system
    // says where it keeps it itself), in the ANSI code page.
    virtual AnsiString ProgramName(int argc, char **argv) = 0;
    // Starts the window system for a program titled Title. False when no
    // window can open: it has said why.
    virtual bool Start(int &argc, char **argv, const AnsiString &Title) = 0;
    // Whether the window system runs, so that a box can be shown.
    virtual bool Started() const = 0;
    // Runs the message loop with MainForm shown until it closes; returns
    // the exit code.
    virtual int Run(TForm &MainForm) = 0;
    virtual void Terminate() = 0;
    // Takes the window system down, after the forms have gone.
    virtual void Stop() = 0;
    // The process ends inside the window system's loop, where what is left
    // can no longer be taken down safely: true when it was running and is
    // let go of.
    virtual bool AbandonAtExit() = 0;
    // The picture compiled into the program as its windows' icon. Raises
    // when it is no picture the window system can read.
    virtual void SetApplicationIcon(const char *FileName, const unsigned char *Data, std::size_t Size) = 0;

    // Tells the user why the program could not start, as a program of this
    // window system is heard: on standard error, and where a windowed
    // program has none to show it, in a box of the system's own.
    virtual void ReportStartFailure(const AnsiString &Title, const AnsiString &Message);

    // Shows Msg in the modal message box, or, with StopIcon, as a failure,
    // and returns once the user has closed it.
    virtual void ShowMessageBox(const AnsiString &Msg, bool StopIcon) = 0;

    virtual int ScreenPixelsPerInch() const = 0;
    // The height of the digit 0 in Font, as the form's scaling measures it.
    virtual int TextHeight(const TFont &Font) const = 0;
};

// The widgetset this build links.
TWidgetset &Widgetset();

} // namespace Vcl
