/*
 * Draws the library's forms as top-level Win32 windows. Caption, styles and outer rectangle are
 * kept in the form object, so they can be set before there is a window; Show has the window made
 * from them, and later changes are also passed on to it. Messages come back through Message, which
 * hands characters, resizes, colour changes and activation to the TForm. The styles also determine
 * the frame's thickness, so every conversion between client and outer size depends on the border
 * set at that moment.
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

TBounds BoundsOf(const RECT &Rect)
{
    return {Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top};
}

// Called by Windows, so nothing may be thrown out of it: a list it cannot
// grow ends the enumeration.
BOOL CALLBACK AddMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM Areas) noexcept
{
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(Monitor, &info))
        return TRUE;
    auto &areas = *reinterpret_cast<std::vector<TScreenArea> *>(Areas);
    const TScreenArea area{BoundsOf(info.rcMonitor), BoundsOf(info.rcWork)};
    try {
        // Monitors may be enumerated in any order; inserting the primary at the front puts it
        // first, while the others keep their order.
        areas.insert(info.dwFlags & MONITORINFOF_PRIMARY ? areas.begin() : areas.end(), area);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// Each monitor and its work area (the monitor less the taskbar and other
// docked bars), the primary one first.
std::vector<TScreenArea> MonitorAreas()
{
    std::vector<TScreenArea> areas;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

// Translates a border and its icons into window styles. A border without a caption takes no icons
// at all, and minimise and maximise boxes go only to bsSingle and bsSizeable, so a bsDialog form
// asked for biMaximize still gets none.
TStyles StylesOf(TFormBorderStyle Border, TBorderIcons Icons)
{
    // WS_CLIPCHILDREN keeps the form's background fill from painting over its controls.
    TStyles styles{WS_CLIPCHILDREN, 0};
    switch (Border) {
    case bsNone:
        styles.Style |= WS_POPUP;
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
    const bool hasMinMax = Border == bsSizeable || Border == bsSingle;
    if (hasMinMax && Icons.Contains(biMinimize))
        styles.Style |= WS_MINIMIZEBOX;
    if (hasMinMax && Icons.Contains(biMaximize))
        styles.Style |= WS_MAXIMIZEBOX;
    return styles;
}

// A form: a top-level window of the library's own class, with its own
// taskbar button, made as it is first shown, at its place and size, and
// its controls with it.
class TWin32Form : public TWin32WinHandle<TWSForm>
{
public:
    explicit TWin32Form(TForm &Form)
        : TWin32WinHandle(Form), FForm(Form), FStyles(StylesOf(bsSizeable, {biSystemMenu, biMinimize, biMaximize}))
    {
        FColor = clBtnFace;
    }

    void SetCaption(const std::string &Utf8) override
    {
        FCaption = Wide(Utf8);
        if (Window())
            SetWindowTextW(Window(), FCaption.c_str());
    }

    void SetBorder(TFormBorderStyle Style, TBorderIcons Icons) override
    {
        FStyles = StylesOf(Style, Icons);
        if (!Window())
            return;
        // Setting GWL_STYLE replaces all the bits, and FStyles never holds WS_VISIBLE, so the
        // window's present visibility is carried over.
        const LONG_PTR visible = GetWindowLongPtrW(Window(), GWL_STYLE) & WS_VISIBLE;
        SetWindowLongPtrW(Window(), GWL_STYLE, LONG_PTR(FStyles.Style) | visible);
        SetWindowLongPtrW(Window(), GWL_EXSTYLE, LONG_PTR(FStyles.ExStyle));
        // Windows keeps the old frame until SWP_FRAMECHANGED makes it work the frame out again;
        // the other flags leave place, size, stacking and activation alone.
        SetWindowPos(Window(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    void Show(TWindowState State, bool) override
    {
        Realize();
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

    // Takes the same path as the user's close button, and returns once WM_CLOSE has been handled.
    void Close() override
    {
        if (Window())
            SendMessageW(Window(), WM_CLOSE, 0, 0);
    }

    TWindowFacts Facts() const override
    {
        TWindowFacts facts;
        // An empty client rectangle grows outward by the frame, so left and top turn negative:
        // {-8, -31, 8, 8} means a frame of 8, 31, 8 and 8.
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, FStyles.Style, FALSE, FStyles.ExStyle);
        facts.Frame = {-frame.left, -frame.top, frame.right, frame.bottom};
        facts.Screens = MonitorAreas();
        facts.Position = {FOuter.Left, FOuter.Top};
        return facts;
    }

    // Client is the size inside the frame, which is added here from the current styles. Without a
    // Position the window stays where it is.
    void Place(TSize Client, bool, std::optional<TPoint> Position) override
    {
        RECT outer{0, 0, Client.Width, Client.Height};
        AdjustWindowRectEx(&outer, FStyles.Style, FALSE, FStyles.ExStyle);
        FOuter.Width = outer.right - outer.left;
        FOuter.Height = outer.bottom - outer.top;
        if (Position) {
            FOuter.Left = Position->X;
            FOuter.Top = Position->Y;
        }
        ApplyOuter(Position.has_value());
    }

    void CentreOnScreen() override
    {
        // SM_CXSCREEN is the primary monitor's width: a form 320 wide on a screen of 1920 gets
        // Left 800. The outer size must be known by now, so Place comes first.
        FOuter.Left = (GetSystemMetrics(SM_CXSCREEN) - FOuter.Width) / 2;
        FOuter.Top = (GetSystemMetrics(SM_CYSCREEN) - FOuter.Height) / 2;
        ApplyOuter(true);
    }

    // Controls beyond the client area are not scrolled to here: the
    // window grows with them, as far as the screen allows.
    void SetControlsExtent(TSize) override {}
    TPoint ScrollOffset() const override { return {}; }
    void ScrollInView(const TBounds &) override {}

    // Focus on the form's own window does not count, only on a window inside it.
    bool ControlFocused() const override
    {
        HWND focus = GetFocus();
        return Window() && focus && focus != Window() && IsChild(Window(), focus);
    }

    void FocusWindow() override
    {
        if (!Window())
            return;
        // SetFocus sends its focus messages before it returns, so the origin has to be noted ahead
        // of it.
        NoteFocusOrigin(TFocusOrigin::Program);
        ::SetFocus(Window());
    }

    HBRUSH ChildColours(HDC) const override { return nullptr; }

protected:
    LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override
    {
        switch (Msg) {
        // UTF-16 brings a character beyond U+FFFF in two messages, so FPending lives on between
        // them; an empty result delivers nothing.
        case WM_CHAR:
            // Keys typed while the form itself has the focus.
            if (const std::string characters = CharactersOf(wchar_t(WParam), FPending); !characters.empty())
                FForm.DeliverCharacters(characters);
            return 0;
        case WM_ACTIVATE:
            return Activate(LOWORD(WParam) != WA_INACTIVE);
        // Default handling would destroy the window. Closing the main form ends the application
        // instead, and any other form is merely hidden, so Show can bring it back.
        case WM_CLOSE:
            if (&FForm == Application->MainForm())
                Application->Terminate();
            else
                ShowWindow(Window(), SW_HIDE);
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Window(), &client);
            FillRect(reinterpret_cast<HDC>(WParam), &client, Background());
            // Nonzero tells Windows that the background is already erased.
            return 1;
        }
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
            // TRUE has the background erased too, so that it is filled again in the new colours.
            InvalidateRect(Window(), nullptr, TRUE);
            return Default(Msg, WParam, LParam);
        default:
            return Default(Msg, WParam, LParam);
        }
    }

    // The styles lack WS_VISIBLE, so the window stays hidden until Show. Having no owner, it is a
    // top-level window of its own.
    HWND MakeWindow(HWND) override
    {
        return CreateWindowExW(FStyles.ExStyle, L"VclForm", FCaption.c_str(), FStyles.Style, FOuter.Left, FOuter.Top,
                               FOuter.Width, FOuter.Height, nullptr, nullptr, Instance(), nullptr);
    }

private:
    // Unless Move is set, Left and Top are ignored: they may still be CW_USEDEFAULT, which means
    // something to CreateWindowExW but would be taken as a coordinate here.
    void ApplyOuter(bool Move)
    {
        if (Window())
            SetWindowPos(Window(), nullptr, FOuter.Left, FOuter.Top, FOuter.Width, FOuter.Height,
                         SWP_NOZORDER | SWP_NOACTIVATE | (Move ? 0 : SWP_NOMOVE));
    }

    // The window became active: the focus goes back to the control that had
    // it, or, the first time, where the form says; leaving, that control is
    // remembered.
    LRESULT Activate(bool Active)
    {
        // The focus is still in this window while WA_INACTIVE is handled, so this is the moment to
        // read it; a focus elsewhere is stored as null.
        if (!Active) {
            HWND focus = GetFocus();
            FLastFocus = focus && (focus == Window() || IsChild(Window(), focus)) ? focus : nullptr;
            return 0;
        }
        // An activated window may still be minimised; it then gets no focus and the form is not
        // told.
        if (IsIconic(Window()))
            return 0;
        // While the form was inactive the control may have been destroyed, disabled or hidden.
        if (FLastFocus && IsWindow(FLastFocus) && IsWindowEnabled(FLastFocus) && IsWindowVisible(FLastFocus)) {
            NoteFocusOrigin(TFocusOrigin::Return);
            ::SetFocus(FLastFocus);
        }
        FForm.Activated(TActivation::WindowSystem);
        // Default handling of WM_ACTIVATE would set the focus to the form itself, taking it from
        // the control just given it.
        return 0;
    }

    // Held by reference, so the TForm must outlive this handle.
    TForm &FForm;
    TStyles FStyles;
    std::wstring FCaption;
    // The outer rectangle, frame included.
    TBounds FOuter{CW_USEDEFAULT, CW_USEDEFAULT, 320, 240};
    HWND FLastFocus = nullptr;
    wchar_t FPending = 0;
};

} // namespace

std::unique_ptr<TWSForm> TWin32Widgetset::CreateForm(TForm &Form)
{
    return std::make_unique<TWin32Form>(Form);
}

} // namespace Vcl
