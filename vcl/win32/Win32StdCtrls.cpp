#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace Vcl {

namespace {

std::wstring WindowText(HWND Window)
{
    const int length = GetWindowTextLengthW(Window);
    // One place more for the terminating null. GetWindowTextW returns the count without it, and
    // the resize trims to that, so an empty window gives an empty string.
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(Window, text.data(), length + 1)));
    return text;
}

// The width and height that Text takes in Font; kept, as labels are
// measured again and again while their form is built.
TSize Measure(HFONT Font, const std::wstring &Text)
{
    static std::map<std::pair<HFONT, std::wstring>, TSize> measured;
    const auto key = std::make_pair(Font, Text);
    if (const auto found = measured.find(key); found != measured.end())
        return found->second;
    static HDC context = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(context, Font);
    SIZE extent{};
    GetTextExtentPoint32W(context, Text.c_str(), int(Text.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, old);
    const TSize size{int(extent.cx), int(metrics.tmHeight)};
    measured.emplace(key, size);
    return size;
}

int AverageCharWidth(HFONT Font)
{
    static HDC context = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(context, Font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, old);
    return int(metrics.tmAveCharWidth);
}

// A label: user32's static text, left-aligned on one line, its background
// the parent's.
class TWin32Label : public TWin32Handle<TWSLabel>
{
public:
    explicit TWin32Label(TLabel &Label) : TWin32Handle(Label), FLabel(Label) {}

    void SetCaption(const std::string &Utf8) override
    {
        FCaption = Wide(Utf8);
        if (Window())
            SetWindowTextW(Window(), FCaption.c_str());
    }

    TSize AutoSized() override
    {
        HFONT font = Font(0);
        UseFont(font);
        return Measure(font, FCaption);
    }

    // Text wider than the label is drawn condensed to fit, where the font
    // can be condensed (an outline font; the classic bitmap font is made to
    // fit as designed).
    void FitToWidth(int Width) override
    {
        HFONT font = Font(0);
        const int wide = Measure(font, FCaption).Width;
        if (Width > 0 && wide > Width) {
            const int average = std::max(1, MulDiv(AverageCharWidth(font), Width, wide));
            if (HFONT condensed = Font(average); Measure(condensed, FCaption).Width <= Width)
                font = condensed;
        }
        UseFont(font);
    }

    HBRUSH ChildColours(HDC Context) const override
    {
        ::SetTextColor(Context, ColorRef(FTextColor));
        SetBkMode(Context, TRANSPARENT);
        const TWin32Window *parent = ParentWindow();
        return parent ? parent->Background() : GetSysColorBrush(COLOR_BTNFACE);
    }

protected:
    HFONT FontFor(const TFont &) override { return Font(0); }

    HWND MakeWindow(HWND Parent) override
    {
        return MakeChild(Parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, FCaption);
    }

private:
    HFONT Font(int Width) const { return FontOf(*FLabel.Font, CharsetFor(FCaption, *FLabel.Font), Width); }

    void UseFont(HFONT Font)
    {
        FFont = Font;
        if (Window() && reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0)) != Font)
            SendMessageW(Window(), WM_SETFONT, WPARAM(Font), TRUE);
    }

    TLabel &FLabel;
    std::wstring FCaption;
};

// What the ID box and the list share: user32's edit control, its keys
// through the key path, its font in the character set its text needs, and
// its text kept until it is made.
template <class TInterface> class TWin32EditBase : public TWin32WinHandle<TInterface>
{
public:
    using Base = TWin32WinHandle<TInterface>;
    using Base::Window;

    // The window is not made here: each derived class calls MakeWindow with its own styles, and
    // has to do so before anything else uses Window().
    TWin32EditBase(TWinControl &Control) : Base(Control), FWinControl(Control) {}

    std::wstring WideText() const { return Window() ? WindowText(Window()) : FText; }

    void SetWideText(const std::wstring &Text)
    {
        FText = Text;
        if (Window())
            SetWindowTextW(Window(), Text.c_str());
        FollowText();
    }

    void SetReadOnlyState(bool Value)
    {
        FReadOnly = Value;
        if (Window())
            SendMessageW(Window(), EM_SETREADONLY, Value, 0);
    }
    bool ReadOnlyState() const { return FReadOnly; }

    HBRUSH ChildColours(HDC Context) const override
    {
        ::SetTextColor(Context, ColorRef(this->FTextColor));
        SetBkColor(Context, ColorRef(this->FColor));
        return BrushOf(this->FColor);
    }

protected:
    HWND MakeEdit(HWND Parent, DWORD Style)
    {
        return this->MakeChild(Parent, L"EDIT", Style | (FReadOnly ? ES_READONLY : 0), WS_EX_CLIENTEDGE, FText);
    }

    void Realized() override
    {
        Base::Realized();
        // The edit control holds as much text as memory allows.
        SendMessageW(Window(), EM_SETLIMITTEXT, WPARAM(FMaxLength), 0);
        FText.clear();
    }

    HFONT FontFor(const TFont &Font) override
    {
        FFontSettings.AssignQuietly(Font);
        return FontOf(Font, CharsetFor(WideText(), Font));
    }

    // The font follows the text's characters: the Chinese character set
    // where it holds Chinese.
    void FollowText() { this->ApplyFont(FFontSettings); }

    LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override
    {
        const LRESULT result = WinControlMessage(*this, FWinControl, Msg, WParam, LParam, FPending,
                                                 [this](UINT M, WPARAM W, LPARAM L) { return this->Default(M, W, L); });
        // An edit control tells the parent it was made on of changes to its
        // text; the text it takes is followed here.
        if ((Msg == WM_CHAR || Msg == WM_PASTE || Msg == EM_REPLACESEL) && Window())
            FollowText();
        return result;
    }

    TWinControl &FWinControl;
    TFont FFontSettings;
    std::wstring FText; // until the window is made
    int FMaxLength = 0;
    bool FReadOnly = false;
    // The first half of a surrogate pair, kept between two WM_CHAR messages.
    wchar_t FPending = 0;
};

class TWin32Edit : public TWin32EditBase<TWSEdit>
{
public:
    explicit TWin32Edit(TEdit &Edit) : TWin32EditBase(Edit) {}

    std::string Text() const override { return Utf8(WideText()); }
    void SetText(const std::string &Utf8) override { SetWideText(Wide(Utf8)); }
    void SetMaxLength(int Value) override
    {
        FMaxLength = std::max(0, Value);
        if (Window())
            SendMessageW(Window(), EM_SETLIMITTEXT, WPARAM(FMaxLength), 0);
    }
    bool ReadOnly() const override { return ReadOnlyState(); }
    void SetReadOnly(bool Value) override { SetReadOnlyState(Value); }
    void SelectAll() override
    {
        if (Window())
            SendMessageW(Window(), EM_SETSEL, 0, -1);
    }

protected:
    HWND MakeWindow(HWND Parent) override { return MakeEdit(Parent, ES_AUTOHSCROLL | WS_TABSTOP); }
};

// The list: a multi-line edit control, whose text ends with a line break
// after its last line. Word wrap and scroll bars are styles that an edit
// control takes only as it is made, so a made one is made again when they
// change.
class TWin32Memo : public TWin32EditBase<TWSMemo>
{
public:
    explicit TWin32Memo(TMemo &Memo) : TWin32EditBase(Memo) {}

    // Counts lines by their line breaks, not the rows that word wrap makes of them.
    int LineCount() const override { return int(Lines().size()); }

    std::string Line(int Index) const override
    {
        const std::vector<std::wstring> lines = Lines();
        // An Index out of range gives an empty string, just as an empty line does. Each call reads
        // and splits the whole text, so a loop over Line does so for every line.
        return Index >= 0 && std::size_t(Index) < lines.size() ? Utf8(lines[std::size_t(Index)]) : std::string();
    }

    void AddLine(const std::string &Utf8) override
    {
        const std::wstring text = WideText();
        std::wstring added = Wide(Utf8) + L"\r\n";
        if (!text.empty() && text.back() != L'\n')
            added = L"\r\n" + added;
        if (!Window()) {
            SetWideText(text + added);
            return;
        }
        const LPARAM end = LPARAM(GetWindowTextLengthW(Window()));
        SendMessageW(Window(), EM_SETSEL, WPARAM(end), end);
        SendMessageW(Window(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
        SendMessageW(Window(), EM_SCROLLCARET, 0, 0);
    }

    void Clear() override { SetWideText(L""); }

    void SetScrollBars(TScrollStyle Value) override
    {
        if (Value == FScrollBars)
            return;
        FScrollBars = Value;
        Remake();
    }

    void SetWordWrap(bool Value) override
    {
        if (Value == FWordWrap)
            return;
        FWordWrap = Value;
        Remake();
    }

    bool ReadOnly() const override { return ReadOnlyState(); }
    void SetReadOnly(bool Value) override { SetReadOnlyState(Value); }

protected:
    HWND MakeWindow(HWND Parent) override
    {
        DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_TABSTOP;
        if (FScrollBars == ssVertical || FScrollBars == ssBoth)
            style |= WS_VSCROLL;
        if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
            style |= WS_HSCROLL;
        if (!FWordWrap)
            style |= ES_AUTOHSCROLL;
        return MakeEdit(Parent, style);
    }

private:
    // The lines: each ends with CR LF; the last may have none.
    std::vector<std::wstring> Lines() const
    {
        const std::wstring text = WideText();
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        // "a CR LF b CR LF" gives a and b: after b, start equals the size, so the last break adds
        // no empty line. An empty text has no lines, and a lone CR LF has one empty line.
        while (start < text.size()) {
            const std::size_t end = text.find(L"\r\n", start);
            if (end == std::wstring::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // A made window is made again with its text; one not made yet takes
    // the styles as it is made.
    void Remake()
    {
        HWND old = Window();
        if (!old)
            return;
        FText = WindowText(old);
        Attach(nullptr);
        DestroyWindow(old);
        Realize();
    }

    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
};

} // namespace

std::unique_ptr<TWSLabel> TWin32Widgetset::CreateLabel(TLabel &Label)
{
    return std::make_unique<TWin32Label>(Label);
}

std::unique_ptr<TWSEdit> TWin32Widgetset::CreateEdit(TEdit &Edit)
{
    return std::make_unique<TWin32Edit>(Edit);
}

std::unique_ptr<TWSMemo> TWin32Widgetset::CreateMemo(TMemo &Memo)
{
    return std::make_unique<TWin32Memo>(Memo);
}

} // namespace Vcl
