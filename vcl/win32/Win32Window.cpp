#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace Vcl {

namespace {

const wchar_t *const WindowProperty = L"VclWindow";

} // namespace

TWin32Window::~TWin32Window()
{
    if (FParent)
        std::erase(FParent->FChildren, this);
    for (TWin32Window *child : FChildren)
        child->FParent = nullptr;
    if (FWindow && IsWindow(FWindow)) {
        HWND window = FWindow;
        Attach(nullptr);
        DestroyWindow(window);
    }
}

void TWin32Window::Adopt(TWin32Window *Parent)
{
    if (Parent == FParent)
        return;
    if (FParent)
        std::erase(FParent->FChildren, this);
    FParent = Parent;
    if (!FParent)
        return;
    FParent->FChildren.push_back(this);
    if (FWindow && FParent->FWindow)
        ::SetParent(FWindow, FParent->FWindow);
    else if (!FWindow && FParent->FWindow)
        Realize();
}

void TWin32Window::Realize()
{
    if (!FWindow) {
        HWND parent = FParent ? FParent->FWindow : nullptr;
        if (FParent && !parent)
            return; // made with its parent
        HWND window = MakeWindow(parent);
        if (!window)
            throw Exception("A window cannot be made (error " + IntToStr(static_cast<long long>(GetLastError())) + ")");
        Attach(window);
        Realized();
    }
    for (TWin32Window *child : FChildren)
        child->Realize();
}

TWin32Window *TWin32Window::Of(HWND Window)
{
    return Window ? static_cast<TWin32Window *>(GetPropW(Window, WindowProperty)) : nullptr;
}

HBRUSH TWin32Window::Background() const
{
    return GetSysColorBrush(COLOR_BTNFACE);
}

// Moves the object to another window, or to none when Window is null. The old window gets its own
// procedure back before FWindow and FOriginal are overwritten, since both are needed to restore
// it.
void TWin32Window::Attach(HWND Window)
{
    if (FWindow) {
        RemovePropW(FWindow, WindowProperty);
        SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOriginal));
    }
    FWindow = Window;
    FOriginal = nullptr;
    if (!Window)
        return;
    // The property must be in place before the procedure is swapped, because Procedure finds the
    // object through it.
    SetPropW(Window, WindowProperty, this);
    FOriginal = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWin32Window::Procedure)));
}

LRESULT TWin32Window::Message(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return Default(Msg, WParam, LParam);
}

LRESULT TWin32Window::Default(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return FOriginal ? CallWindowProcW(FOriginal, FWindow, Msg, WParam, LParam)
                     : DefWindowProcW(FWindow, Msg, WParam, LParam);
}

LRESULT CALLBACK TWin32Window::Procedure(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TWin32Window *self = Of(Window);
    if (!self)
        return DefWindowProcW(Window, Msg, WParam, LParam);
    // The last message a window receives. Attach clears FOriginal, so it is copied first; the null
    // FWindow left behind keeps the destructor from destroying the window again.
    if (Msg == WM_NCDESTROY) {
        const WNDPROC original = self->FOriginal;
        self->Attach(nullptr);
        return original ? CallWindowProcW(original, Window, Msg, WParam, LParam)
                        : DefWindowProcW(Window, Msg, WParam, LParam);
    }
    // No failure crosses the window procedure: the application reports it.
    LRESULT result = 0;
    Guarded(self->Control(), [&] { result = self->Message(Msg, WParam, LParam); });
    return result;
}

HBRUSH ChildColoursOf(WPARAM WParam, LPARAM LParam)
{
    const TWin32Window *child = TWin32Window::Of(reinterpret_cast<HWND>(LParam));
    return child ? child->ChildColours(reinterpret_cast<HDC>(WParam)) : nullptr;
}

// The cast yields null for a null handle as well as for one that is not a TWin32Window.
HWND WindowOf(const TWSControl *Handle)
{
    const auto *window = dynamic_cast<const TWin32Window *>(Handle);
    return window ? window->Window() : nullptr;
}

HWND WindowOf(const TControl *Control)
{
    return Control ? WindowOf(Control->Handle()) : nullptr;
}

// A top byte of FF marks a system colour whose index is the low byte: 0xFF00000F asks for system
// colour 15. Otherwise the top byte is dropped, so 0x02123456 becomes 0x123456.
COLORREF ColorRef(TColor Color)
{
    if ((unsigned(Color) & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(int(unsigned(Color) & 0xFFu));
    return COLORREF(unsigned(Color) & 0x00FFFFFFu);
}

// Callers must not delete the result: system brushes belong to Windows, and the others stay in the
// map for later calls.
HBRUSH BrushOf(TColor Color)
{
    if ((unsigned(Color) & 0xFF000000u) == 0xFF000000u)
        return GetSysColorBrush(int(unsigned(Color) & 0xFFu));
    static std::map<TColor, HBRUSH> brushes;
    HBRUSH &brush = brushes[Color];
    if (!brush)
        brush = CreateSolidBrush(ColorRef(Color));
    return brush;
}

// Fonts are cached and shared, so callers must not delete them. Anything new that affects the
// description must join the key, or different requests would get the same font. A negative Charset
// means the font's own.
HFONT FontOf(const TFont &Font, int Charset, int Width)
{
    const TFontStyles style = Font.GetStyle();
    const int charset = Charset >= 0 ? Charset : Font.GetCharset();
    using TKey = std::tuple<std::string, int, int, bool, bool, bool, bool, int>;
    const TKey key{Font.GetName().Bytes(),
                   Font.GetHeight(),
                   charset,
                   style.Contains(fsBold),
                   style.Contains(fsItalic),
                   style.Contains(fsUnderline),
                   style.Contains(fsStrikeOut),
                   Width};
    static std::map<TKey, HFONT> fonts;
    // A new entry starts null, so a failed creation is tried again on the next call.
    HFONT &font = fonts[key];
    if (font)
        return font;
    // Chinese text in the classic Latin font is drawn as a Chinese Windows
    // associates that font with Chinese, in SimSun, 12 pixels high where the
    // classic font is 11: the forms' designed widths assume its glyphs.
    const bool associated = charset == GB2312_CHARSET && SameText(Font.GetName(), "MS Sans Serif");
    LOGFONTW description{};
    // MulDiv keeps the sign and rounds to nearest: -11 becomes -12, and -13 becomes -14.
    description.lfHeight = associated ? MulDiv(Font.GetHeight(), 12, 11) : Font.GetHeight();
    description.lfWidth = Width;
    description.lfWeight = style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    description.lfItalic = style.Contains(fsItalic);
    description.lfUnderline = style.Contains(fsUnderline);
    description.lfStrikeOut = style.Contains(fsStrikeOut);
    description.lfCharSet = BYTE(charset);
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // The name is cut to leave room for the terminator, which copy doesn't write; the zeroed
    // description supplies it.
    const std::wstring name = associated ? L"SimSun" : WideFromAnsi(Font.GetName().Bytes()).substr(0, LF_FACESIZE - 1);
    name.copy(description.lfFaceName, name.size());
    font = CreateFontIndirectW(&description);
    return font;
}

// One unit in these ranges decides for the whole text, such as U+4E2D in a Latin sentence. Empty
// text keeps the font's charset.
int CharsetFor(const std::wstring &Text, const TFont &Font)
{
    for (const wchar_t unit : Text)
        if ((unit >= 0x2E80 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
            (unit >= 0xFF00 && unit <= 0xFFEF))
            return GB2312_CHARSET;
    return Font.GetCharset();
}

namespace {

TFocusOrigin &FocusOrigin()
{
    static TFocusOrigin origin = TFocusOrigin::Click;
    return origin;
}

} // namespace

void NoteFocusOrigin(TFocusOrigin Origin)
{
    FocusOrigin() = Origin;
}

// Reading resets the origin to Click, so a noted origin counts for one focus change.
TFocusOrigin TakeFocusOrigin()
{
    const TFocusOrigin origin = FocusOrigin();
    FocusOrigin() = TFocusOrigin::Click;
    return origin;
}

// U+1F600 arrives as D83D, which is stored and returns nothing, then DE00, which completes the
// pair for conversion. Any unit other than a first half clears Pending, so a stale half never
// joins a later character.
std::string CharactersOf(wchar_t Unit, wchar_t &Pending)
{
    if (Unit >= 0xD800 && Unit <= 0xDBFF) {
        Pending = Unit;
        return {};
    }
    std::wstring character;
    if (Unit >= 0xDC00 && Unit <= 0xDFFF && Pending)
        character += Pending;
    Pending = 0;
    character += Unit;
    return AnsiFromWide(character);
}

LRESULT WinControlMessage(TWin32Window &Window, TWinControl &Control, UINT Msg, WPARAM WParam, LPARAM LParam,
                          wchar_t &Pending, const std::function<LRESULT(UINT, WPARAM, LPARAM)> &Default)
{
    switch (Msg) {
    case WM_CHAR: {
        // CharactersOf clears Pending, and the first half is needed again if the pair is taken.
        const wchar_t high = Pending;
        const std::string characters = CharactersOf(wchar_t(WParam), Pending);
        if (characters.empty())
            return 0; // the first half of a pair waits for the second
        // Delivering the characters can end the control or its window, so both are checked before
        // either is used again.
        const std::weak_ptr<const bool> alive = Control.Life();
        const TKeyVerdict verdict = Control.DeliverCharacters(characters);
        if (alive.expired() || !IsWindow(Window.Window()))
            return 0;
        switch (verdict.Action) {
        case TKeyVerdict::Take:
            // The first half was held back when it arrived, so it is passed on now, ahead of the
            // second.
            if (high && WParam >= 0xDC00 && WParam <= 0xDFFF)
                Default(WM_CHAR, high, LParam);
            return Default(WM_CHAR, WParam, LParam);
        case TKeyVerdict::Swallow:
            return 0;
        case TKeyVerdict::Replace:
            // An empty replacement sends nothing, just like Swallow.
            for (const wchar_t unit : WideFromAnsi(verdict.Characters))
                Default(WM_CHAR, unit, LParam);
            return 0;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Noted before Default, which may move the focus and so send WM_SETFOCUS within this call.
        NoteFocusOrigin(TFocusOrigin::Click);
        return Default(Msg, WParam, LParam);
    case WM_SETFOCUS: {
        const LRESULT result = Default(Msg, WParam, LParam);
        const TFocusOrigin origin = TakeFocusOrigin();
        ImeEntered(Control.GetImeName());
        Control.FocusEntered(origin == TFocusOrigin::Click);
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = Default(Msg, WParam, LParam);
        ImeLeft(Control.GetImeName());
        return result;
    }
    default:
        return Default(Msg, WParam, LParam);
    }
}

} // namespace Vcl
