#include "vcl/win32/Win32Widgetset.h"

#include "vcl/win32/Text.h"

#include <cstdio>

namespace Vcl {

namespace {

TKeyReceiver *&KeyReceiver()
{
    static TKeyReceiver *receiver = nullptr;
    return receiver;
}

void RegisterClass(const wchar_t *Name)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = Instance();
    windowClass.hIcon = ProgramIcon(false);
    windowClass.hIconSm = ProgramIcon(true);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = Name;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Exception("The window class " + AnsiString(Utf8(Name)) + " cannot be registered (error " +
                        IntToStr(static_cast<long long>(GetLastError())) + ")");
}

// Tab and Shift+Tab move the focus through the form's tab stops as the
// key goes down; with Ctrl they do nothing. True when the key was one.
bool MovedFocus(const MSG &Message)
{
    if (Message.message != WM_KEYDOWN || Message.wParam != VK_TAB)
        return false;
    const TWin32Window *window = TWin32Window::Of(GetFocus());
    auto *control = window ? dynamic_cast<TWinControl *>(window->Control()) : nullptr;
    if (!control)
        return false;
    if (GetKeyState(VK_CONTROL) < 0)
        return true;
    if (TWinControl *next = control->NextTabStop(GetKeyState(VK_SHIFT) < 0))
        Guarded(next, [next] { next->SetFocus(); });
    return true;
}

// While a message box is open, it takes every key: none reaches a window.
bool TakenByBox(const MSG &Message)
{
    TKeyReceiver *receiver = KeyReceiver();
    if (!receiver)
        return false;
    switch (Message.message) {
    case WM_KEYDOWN:
        receiver->KeyDown(Message.wParam);
        return true;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_IME_CHAR:
        return true;
    default:
        return false;
    }
}

} // namespace

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

HICON ProgramIcon(bool Small)
{
    const int size = GetSystemMetrics(Small ? SM_CXSMICON : SM_CXICON);
    if (auto *icon = static_cast<HICON>(
            LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED)))
        return icon;
    return LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

void SetKeyReceiver(TKeyReceiver *Receiver)
{
    KeyReceiver() = Receiver;
}

bool PumpMessages(const std::function<bool()> &Done)
{
    MSG message{};
    while (!Done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            PostQuitMessage(got == 0 ? int(message.wParam) : 1);
            return false;
        }
        if (TakenByBox(message) || MovedFocus(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

TWidgetset &Widgetset()
{
    // Never destroyed: the application object, a static too, asks it at the
    // very end whether anything is left to let go of.
    static TWin32Widgetset *const widgetset = new TWin32Widgetset;
    return *widgetset;
}

AnsiString TWin32Widgetset::ProgramName(int argc, char **argv)
{
    // The name as the program was started, which Windows keeps as given.
    char path[MAX_PATH + 1] = {};
    std::string name = GetModuleFileNameA(nullptr, path, MAX_PATH) > 0 ? path : (argc > 0 ? argv[0] : "");
    if (const auto folder = name.find_last_of("\\/:"); folder != std::string::npos)
        name.erase(0, folder + 1);
    return AnsiString(name);
}

void TWin32Widgetset::ReportStartFailure(const AnsiString &Title, const AnsiString &Message)
{
    TWidgetset::ReportStartFailure(Title, Message);
    // A windowed program has no console to be heard on.
    MessageBoxW(nullptr, WideFromAnsi(Message.Bytes()).c_str(), WideFromAnsi(Title.Bytes()).c_str(),
                MB_OK | MB_ICONERROR);
}

bool TWin32Widgetset::Start(int &, char **, const AnsiString &Title)
{
    if (FStarted)
        return true;
    // Windows are laid out by the library at the screen's own resolution,
    // not stretched by the system.
    SetProcessDPIAware();
    try {
        RegisterClass(L"VclForm");
    } catch (const Exception &failure) {
        ReportStartFailure(Title, failure.Message);
        return false;
    }
    NoteStartupKeyboardLayout();
    FStarted = true;
    return true;
}

int TWin32Widgetset::Run(TForm &MainForm)
{
    MainForm.Show();
    // What screen readers are told of the controls, once the loop has shown
    // the window and has nothing else to do: it takes Windows'
    // accessibility up, which the window need not wait for.
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR Timer, DWORD) {
        KillTimer(nullptr, Timer);
        Guarded(nullptr, [] { NameForScreenReadersFromNow(); });
    });
    PumpMessages([] { return false; });
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return quit.message == WM_QUIT ? int(quit.wParam) : 0;
}

void TWin32Widgetset::Terminate()
{
    PostQuitMessage(0);
}

void TWin32Widgetset::Stop()
{
    FStarted = false;
}

int TWin32Widgetset::ScreenPixelsPerInch() const
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int TWin32Widgetset::TextHeight(const TFont &Font) const
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, FontOf(Font));
    SIZE extent{};
    GetTextExtentPoint32W(screen, L"0", 1, &extent);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return int(extent.cy);
}

} // namespace Vcl
