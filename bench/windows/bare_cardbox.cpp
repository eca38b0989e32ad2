// cardbox's window in plain Win32, the floor that cardbox.exe's start-up is
// measured against (bench/startup_windows.sh): the same window, labels, ID
// box and list, in the same fonts, made directly with user32.

#include <windows.h>

namespace {

// One static control, placed in client pixels. With AutoSize set, main replaces Width by the
// measured text width and keeps Height.
struct TBareLabel
{
    int Left, Top, Width, Height;
    bool AutoSize;
    const wchar_t *Text;
};

const TBareLabel Labels[] = {
    {256, 16, 233, 13, false, L"键盘响应接收卡号输入演示程序"},
    {160, 72, 425, 13, false, L"刷卡或手动在键盘任意字符或数字敲击10位或若干位后以回车键结束"},
    {184, 104, 308, 13, false, L"如果读卡器输出卡号后会自动加回车键结束"},
    {8, 16, 241, 13, false, L"Read the card and the UID will show here"},
    {8, 40, 334, 13, true, L"The UID will input by emulating keyboard input and end with Enter key."},
    {184, 120, 305, 13, false, L"没有回车键的情况请自己在结尾按回车键"},
    {24, 192, 201, 13, false, L"卡盒开源项目组开发"},
    {264, 168, 257, 25, false, L"Copyright (C) 2026 The Cardbox Project"},
    {264, 192, 107, 13, true, L"The Cardbox Project"},
    {264, 216, 219, 13, true, L"More RFID/NFC products: www.cardbox.example"},
};

// A negative height asks for the character height without internal leading, so -12 and -11 are em
// sizes in pixels. The caller owns the handle; main keeps both until the process ends, since the
// controls draw with them and WM_SETFONT makes no copy.
HFONT Font(bool Chinese)
{
    return CreateFontW(Chinese ? -12 : -11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       Chinese ? GB2312_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Chinese ? L"SimSun" : L"MS Sans Serif");
}

// One character from 0x2E80 up, where the CJK blocks start, decides for the whole text: 键 (0x952E)
// does, R (0x52) does not. Mixed text counts as Chinese, empty text does not.
bool IsChinese(const wchar_t *Text)
{
    for (; *Text; ++Text)
        if (*Text >= 0x2E80)
            return true;
    return false;
}

LRESULT CALLBACK Procedure(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    // A static control sends this before it draws: the returned brush fills its background, and
    // the transparent mode keeps the text from painting a box of its own. A system colour brush
    // needs no deleting.
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(WParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    // This only ends the message loop; the window goes with the process.
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(Window, Msg, WParam, LParam);
    }
}

} // namespace

int main()
{
    // This must precede the first window, or Windows may stretch it on a high-DPI screen.
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"BareForm";
    RegisterClassExW(&windowClass);
    HWND window =
        CreateWindowExW(0, L"BareForm", L"RFID Keyboard Input Demo1 (www.cardbox.example)",
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 517, 184, 599, 387, nullptr, nullptr, instance, nullptr);
    HFONT latin = Font(false);
    HFONT chinese = Font(true);
    for (const TBareLabel &label : Labels) {
        HFONT font = IsChinese(label.Text) ? chinese : latin;
        int width = label.Width;
        if (label.AutoSize) {
            // The width depends on the font, so the font is selected into the screen's context for
            // measuring; the old one goes back before the context is released.
            HDC screen = GetDC(nullptr);
            HGDIOBJ old = SelectObject(screen, font);
            SIZE extent{};
            GetTextExtentPoint32W(screen, label.Text, lstrlenW(label.Text), &extent);
            SelectObject(screen, old);
            ReleaseDC(nullptr, screen);
            width = extent.cx;
        }
        HWND text = CreateWindowExW(0, L"STATIC", label.Text, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                                    label.Left, label.Top, width, label.Height, window, nullptr, instance, nullptr);
        SendMessageW(text, WM_SETFONT, WPARAM(font), FALSE);
    }
    HWND edit =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"ID input box", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                        48, 64, 97, 21, window, nullptr, instance, nullptr);
    SendMessageW(edit, WM_SETFONT, WPARAM(latin), FALSE);
    HWND memo =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Input List 输入列表\r\n",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                        0, 240, 513, 113, window, nullptr, instance, nullptr);
    SendMessageW(memo, WM_SETFONT, WPARAM(chinese), FALSE);
    // The window was created hidden, so it appears with its controls already in place.
    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
