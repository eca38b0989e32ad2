/*
 * Puts a form on a top-level user32 window and turns that window's messages into calls on the
 * form. StylesOf maps a border and its icons to window styles, for both the first creation and
 * later changes. The window is made hidden; SetBorder, Place and CentreOnScreen shape it and Show
 * brings it up. Place and Facts work from the styles the window has at that moment, so a border
 * change has to come before them. Closing and activation arrive through Message, which ends the
 * program or hides the form, and keeps track of the focused control in FLastFocus.
 */
#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

namespace Vcl {

namespace {

// The window styles of a border style and its icons.
struct TStyles
{
    DWORD Style;
    DWORD ExStyle;
};

TStyles StylesOf(TFormBorderStyle Border, TBorderIcons Icons)
{
    // WS_CLIPCHILDREN keeps the background fill in WM_ERASEBKGND from painting over the controls.
    TStyles styles{WS_CLIPCHILDREN, 0};
    switch (Border) {
    case bsNone:
        styles.Style |= WS_POPUP;
        // A borderless window returns here, so Icons has no effect on it.
        return styles;
    case bsSingle:
        styles.Style |= WS_CAPTION;
        break;
    case bsSizeable:
        styles.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        styles.Style |= WS_CAPTION;
        styles.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        styles.Style |= WS_CAPTION;
        styles.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        styles.Style |= WS_CAPTION | WS_THICKFRAME;
        styles.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (Icons.Contains(biSystemMenu))
        styles.Style |= WS_SYSMENU;
    // Only these two borders get minimize and maximize boxes: bsDialog with all three icons ends
    // up with WS_SYSMENU alone.
    const bool hasMinMax = Border == bsSizeable || Border == bsSingle;
    if (hasMinMax && Icons.Contains(biMinimize))
        styles.Style |= WS_MINIMIZEBOX;
    if (hasMinMax && Icons.Contains(biMaximize))
        styles.Style |= WS_MAXIMIZEBOX;
    return styles;
}

// A form: a top-level window of the library's own class, with its own
// taskbar button.
class TWin32Form : public TWin32WinHandle<TWSForm>
{
public:
    explicit TWin32Form(TForm &Form) : TWin32WinHandle(Form), FForm(Form)
    {
        const TStyles styles = StylesOf(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
        // WS_VISIBLE is not among the styles, so the window stays hidden until Show. The border,
        // size and place given here are provisional.
        Attach(CreateWindowExW(styles.ExStyle, L"VclForm", L"", styles.Style, CW_USEDEFAULT, CW_USEDEFAULT, 320, 240,
                               nullptr, nullptr, Instance(), nullptr));
        if (!Window())
            throw Exception(AnsiString("The window of form ") + Form.ClassName() + " cannot be made (error " +
                            IntToStr(static_cast<long long>(GetLastError())) + ")");
        // The base class starts with clWindow; a form's background is the button face instead.
        FColor = clBtnFace;
    }

    void SetCaption(const std::string &Utf8) override { SetWindowTextW(Window(), Wide(Utf8).c_str()); }

    void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) override
    {
        const TStyles styles = StylesOf(Style, Icons);
        // StylesOf knows nothing of visibility, so the present WS_VISIBLE bit is carried over;
        // without it a shown form would lose the bit.
        const LONG_PTR visible = GetWindowLongPtrW(Window(), GWL_STYLE) & WS_VISIBLE;
        SetWindowLongPtrW(Window(), GWL_STYLE, LONG_PTR(styles.Style) | visible);
        SetWindowLongPtrW(Window(), GWL_EXSTYLE, LONG_PTR(styles.ExStyle));
        // Windows keeps the old frame until SWP_FRAMECHANGED has it worked out again. The outer
        // size stays as it was, so the client area grows or shrinks with the new frame.
        SetWindowPos(Window(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    void Show(TWindowState State, bool) override
    {
        switch (State) {
        case wsMaximized:
            ShowWindow(Window(), SW_SHOWMAXIMIZED);
            break;
        case wsMinimized:
            ShowWindow(Window(), SW_SHOWMINIMIZED);
            break;
        case wsNormal:
            ShowWindow(Window(), SW_SHOWNORMAL);
            break;
        }
        SetForegroundWindow(Window());
    }

    // Sent rather than posted: the WM_CLOSE case below has run by the time this returns, just as
    // if the user had closed the window.
    void Close() override { SendMessageW(Window(), WM_CLOSE, 0, 0); }

    TWindowFacts Facts() const override
    {
        TWindowFacts facts;
        // An empty client area grown by the frame leaves the frame's thickness: a result of {-8,
        // -31, 8, 8} gives 8, 31, 8 and 8.
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(Window(), GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(Window(), GWL_EXSTYLE)));
        facts.Frame = {-frame.left, -frame.top, frame.right, frame.bottom};
        RECT area{};
        // If the call fails, Available stays as TWindowFacts made it. The area is the primary
        // monitor's without its taskbar, given as edges and turned into a width and height.
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
            facts.Available = {area.left, area.top, area.right - area.left, area.bottom - area.top};
        RECT outer{};
        GetWindowRect(Window(), &outer);
        facts.Position = {outer.left, outer.top};
        return facts;
    }

    void Place(TSize Client, bool, std::optional<TPoint> Position) override
    {
        // Client is the inside of the window, but SetWindowPos takes the outside. With a frame of
        // 8 at the sides and bottom and 31 on top, 300 by 200 becomes {-8, -31, 308, 208}, so 316
        // by 239.
        RECT outer{0, 0, Client.Width, Client.Height};
        AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrW(Window(), GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(Window(), GWL_EXSTYLE)));
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // Without a position the window stays where it is, and the zero point below is ignored.
        if (!Position)
            flags |= SWP_NOMOVE;
        const TPoint at = Position.value_or(TPoint());
        SetWindowPos(Window(), nullptr, at.X, at.Y, outer.right - outer.left, outer.bottom - outer.top, flags);
    }

    void CentreOnScreen() override
    {
        // Uses the outer size of the moment, so the form has to have its final size first. On a
        // screen 1920 wide, a window of 400 goes to x = 760. The whole primary screen counts,
        // taskbar included.
        RECT outer{};
        GetWindowRect(Window(), &outer);
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        SetWindowPos(Window(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Controls beyond the client area are not scrolled to here: the
    // window grows with them, as far as the screen allows.
    void SetControlsExtent(TSize) override {}
    TPoint ScrollOffset() const override { return {}; }
    void ScrollInView(const TBounds &) override {}

    bool ControlFocused() const override
    {
        HWND focus = GetFocus();
        // The form's own window does not count, only a window inside it, at any depth.
        return focus && focus != Window() && IsChild(Window(), focus);
    }

    void FocusWindow() override
    {
        // SetFocus delivers its focus messages before it returns, so the origin has to be noted
        // first; otherwise the change would count as a click.
        NoteFocusOrigin(TFocusOrigin::Program);
        ::SetFocus(Window());
    }

    HBRUSH ChildColours(HDC) const override { return nullptr; }

protected:
    LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override
    {
        switch (Msg) {
        case WM_CHAR:
            // Keys typed while the form itself has the focus.
            if (const std::string characters = CharactersOf(wchar_t(WParam), FPending); !characters.empty())
                FForm.DeliverCharacters(characters);
            return 0;
        case WM_ACTIVATE:
            // Not passed to Default, since DefWindowProc answers an activation by giving the focus
            // to the form's own window.
            return Activate(LOWORD(WParam) != WA_INACTIVE);
        case WM_CLOSE:
            // Closing the main form ends the program. Another form is only hidden and can be shown
            // again; DefWindowProc would destroy its window.
            if (&FForm == Application->MainForm())
                Application->Terminate();
            else
                ShowWindow(Window(), SW_HIDE);
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Window(), &client);
            FillRect(reinterpret_cast<HDC>(WParam), &client, Background());
            // Nonzero tells Windows that the background is done, so the class brush is not used.
            return 1;
        }
        // An edit control that is read-only or disabled asks with WM_CTLCOLORSTATIC, so both
        // messages take the same path.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (HBRUSH brush = ChildColoursOf(WParam, LParam))
                return reinterpret_cast<LRESULT>(brush);
            return Default(Msg, WParam, LParam);
        case WM_SIZE:
            FForm.ClientResized();
            return Default(Msg, WParam, LParam);
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
            FForm.SystemColoursChanged();
            InvalidateRect(Window(), nullptr, TRUE);
            return Default(Msg, WParam, LParam);
        default:
            return Default(Msg, WParam, LParam);
        }
    }

private:
    // The window became active: the focus goes back to the control that had
    // it, or, the first time, where the form says; leaving, that control is
    // remembered.
    LRESULT Activate(bool Active)
    {
        if (!Active) {
            HWND focus = GetFocus();
            // A focus outside this form is not remembered.
            FLastFocus = focus && (focus == Window() || IsChild(Window(), focus)) ? focus : nullptr;
            return 0;
        }
        // A minimized form can be activated too; FLastFocus is kept for when it is restored.
        if (IsIconic(Window()))
            return 0;
        // The remembered window may since have been destroyed, as when a memo is made again, or
        // disabled or hidden. It is then passed over, and Activated below runs in either case.
        if (FLastFocus && IsWindow(FLastFocus) && IsWindowEnabled(FLastFocus) && IsWindowVisible(FLastFocus)) {
            NoteFocusOrigin(TFocusOrigin::Return);
            ::SetFocus(FLastFocus);
        }
        FForm.Activated();
        return 0;
    }

    // Message calls into the form through this reference, so the form has to outlive its handle.
    TForm &FForm;
    HWND FLastFocus = nullptr;
    wchar_t FPending = 0;
};

} // namespace

std::unique_ptr<TWSForm> TWin32Widgetset::CreateForm(TForm &Form)
{
    return std::make_unique<TWin32Form>(Form);
}

} // namespace Vcl
