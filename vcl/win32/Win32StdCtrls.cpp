/*
 * Puts labels, single-line edits and memos on user32's STATIC and EDIT windows. MakeControl makes
 * each one without a size on the parking window; parent and bounds come later through the handle
 * base. The edits keep no copy of their text but read it from the window, while a label measures
 * its own FCaption. Fonts depend on the text, since its characters decide the character set, so a
 * change of text can bring a change of font. A memo replaces its window when wrapping or scroll
 * bars change, so an HWND taken from it earlier goes stale.
 */
#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <algorithm>

namespace Vcl {

namespace {

// Controls are made on a hidden window and moved onto their parent once
// they have one.
HWND MakeControl(const wchar_t *Class, DWORD Style, DWORD ExStyle)
{
    return CreateWindowExW(ExStyle, Class, L"", WS_CHILD | WS_CLIPSIBLINGS | Style, 0, 0, 0, 0, ParkingWindow(),
                           nullptr, Instance(), nullptr);
}

std::wstring WindowText(HWND Window)
{
    const int length = GetWindowTextLengthW(Window);
    // One place more for the terminating null. GetWindowTextW returns the count without it, and
    // the resize trims to that, so an empty window gives an empty string.
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(Window, text.data(), length + 1)));
    return text;
}

// A label: user32's static text, left-aligned on one line, its background
// the parent's.
class TWin32Label : public TWin32Handle<TWSLabel>
{
public:
    explicit TWin32Label(TLabel &Label) : TWin32Handle(Label), FLabel(Label)
    {
        Attach(MakeControl(L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0));
    }

    void SetCaption(const std::string &Utf8) override
    {
        // Kept because Measure and Font work from FCaption, not from the window. The font is not
        // chosen here: AutoSized, FitToWidth or ApplyFont does that for the new caption.
        FCaption = Wide(Utf8);
        SetWindowTextW(Window(), FCaption.c_str());
    }

    TSize AutoSized() override
    {
        // Measured at the designed width, so condensing left by an earlier FitToWidth is undone
        // here.
        const TSize size = Measure(Font(0));
        UseFont(Font(0));
        return size;
    }

    // Text wider than the label is drawn condensed to fit, where the font
    // can be condensed (an outline font; the classic bitmap font is made to
    // fit as designed).
    void FitToWidth(int Width) override
    {
        HFONT font = Font(0);
        const TSize size = Measure(font);
        if (Width > 0 && size.Width > Width) {
            TEXTMETRICW metrics{};
            HDC screen = GetDC(nullptr);
            HGDIOBJ old = SelectObject(screen, font);
            GetTextMetricsW(screen, &metrics);
            SelectObject(screen, old);
            ReleaseDC(nullptr, screen);
            // Scales the average character width by the room there is: with an average of 6, a
            // text of 100 and a Width of 80, MulDiv rounds 4.8 to 5. At least 1, because 0 would
            // ask FontOf for the designed width.
            const int average = std::max(1, MulDiv(metrics.tmAveCharWidth, Width, size.Width));
            // The rounding, or a font that cannot be condensed, may still leave the text too wide;
            // the designed font is then kept.
            if (HFONT condensed = Font(average); Measure(condensed).Width <= Width)
                font = condensed;
        }
        UseFont(font);
    }

    HBRUSH ChildColours(HDC Context) const override
    {
        ::SetTextColor(Context, ColorRef(FTextColor));
        // The text is drawn without a box of its own, over the parent's brush returned below. If
        // the parent is not a window of the library's, the button face stands in.
        SetBkMode(Context, TRANSPARENT);
        const TWin32Window *parent = Of(GetParent(Window()));
        return parent ? parent->Background() : GetSysColorBrush(COLOR_BTNFACE);
    }

protected:
    // Takes the font from the label itself, through Font, which also fits the character set to the
    // caption.
    void ApplyFont(const TFont &) override { UseFont(Font(0)); }

private:
    HFONT Font(int Width) const { return FontOf(*FLabel.Font, CharsetFor(FCaption, *FLabel.Font), Width); }

    TSize Measure(HFONT Font) const
    {
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, Font);
        SIZE extent{};
        GetTextExtentPoint32W(screen, FCaption.c_str(), int(FCaption.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen, &metrics);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        // The height comes from the font and not the text, so an empty caption is 0 wide but still
        // one line high.
        return {int(extent.cx), int(metrics.tmHeight)};
    }

    void UseFont(HFONT Font)
    {
        // FontOf keeps its fonts, so an equal handle means the same font and the repaint that
        // WM_SETFONT asks for is spared.
        if (reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0)) != Font)
            SendMessageW(Window(), WM_SETFONT, WPARAM(Font), TRUE);
    }

    TLabel &FLabel;
    std::wstring FCaption;
};

// What the ID box and the list share: user32's edit control, its keys
// through the key path, its font in the character set its text needs.
template <class TInterface> class TWin32EditBase : public TWin32WinHandle<TInterface>
{
public:
    using Base = TWin32WinHandle<TInterface>;
    using Base::Window;

    // The window is not made here: each derived class calls MakeWindow with its own styles, and
    // has to do so before anything else uses Window().
    TWin32EditBase(TWinControl &Control) : Base(Control), FWinControl(Control) {}

    std::wstring WideText() const { return WindowText(Window()); }

    void SetReadOnlyState(bool Value) { SendMessageW(Window(), EM_SETREADONLY, Value, 0); }
    // EM_SETREADONLY sets and clears this style bit, so the window itself holds the state.
    bool ReadOnlyState() const { return (GetWindowLongPtrW(Window(), GWL_STYLE) & ES_READONLY) != 0; }

    HBRUSH ChildColours(HDC Context) const override
    {
        ::SetTextColor(Context, ColorRef(this->FTextColor));
        SetBkColor(Context, ColorRef(this->FColor));
        return BrushOf(this->FColor);
    }

protected:
    void MakeWindow(DWORD Style)
    {
        this->Attach(MakeControl(L"EDIT", Style, WS_EX_CLIENTEDGE));
        // The edit control holds as much text as memory allows.
        SendMessageW(Window(), EM_SETLIMITTEXT, 0, 0);
    }

    void ApplyFont(const TFont &Font) override
    {
        // A copy is kept because FollowText needs the font again whenever the text changes.
        FFont.AssignQuietly(Font);
        // Makes the comparison in FollowText fail, so that the new font is sent even where the
        // character set stays the same.
        FCharset = -2;
        FollowText();
    }

    void FollowText()
    {
        // Reads the whole text, but sends a font only when the character set differs from the last
        // one: the first CJK character in a Western text switches it, the next one changes
        // nothing.
        const int charset = CharsetFor(WideText(), FFont);
        if (charset == FCharset)
            return;
        FCharset = charset;
        SendMessageW(Window(), WM_SETFONT, WPARAM(FontOf(FFont, charset)), TRUE);
    }

    LRESULT Message(UINT Msg, WPARAM WParam, LPARAM LParam) override
    {
        const LRESULT result = WinControlMessage(*this, FWinControl, Msg, WParam, LParam, FPending,
                                                 [this](UINT M, WPARAM W, LPARAM L) { return this->Default(M, W, L); });
        // An edit control tells the parent it was made on of changes to its
        // text, not the one it is on: the text it takes is followed here.
        if ((Msg == WM_CHAR || Msg == WM_PASTE || Msg == WM_SETTEXT || Msg == EM_REPLACESEL) && IsWindow(Window()))
            FollowText();
        return result;
    }

    TWinControl &FWinControl;
    TFont FFont;
    // The character set of the font last sent, or -2 for none yet; -1 already has a meaning for
    // FontOf.
    int FCharset = -2;
    // The first half of a surrogate pair, kept between two WM_CHAR messages.
    wchar_t FPending = 0;
};

class TWin32Edit : public TWin32EditBase<TWSEdit>
{
public:
    explicit TWin32Edit(TEdit &Edit) : TWin32EditBase(Edit) { MakeWindow(ES_AUTOHSCROLL | WS_TABSTOP); }

    std::string Text() const override { return Utf8(WideText()); }
    // SetWindowTextW sends WM_SETTEXT, which passes through Message, so the font follows this text
    // too.
    void SetText(const std::string &Utf8) override { SetWindowTextW(Window(), Wide(Utf8).c_str()); }
    // 0 means the control's own maximum, and a negative Value is treated as 0. The limit holds for
    // what the user enters; SetText can still put in more.
    void SetMaxLength(int Value) override { SendMessageW(Window(), EM_SETLIMITTEXT, WPARAM(std::max(0, Value)), 0); }
    bool ReadOnly() const override { return ReadOnlyState(); }
    void SetReadOnly(bool Value) override { SetReadOnlyState(Value); }
    // The range from 0 to -1 is user32's way of saying the whole text.
    void SelectAll() override { SendMessageW(Window(), EM_SETSEL, 0, -1); }
};

// The list: a multi-line edit control, whose text ends with a line break
// after its last line. Word wrap and scroll bars are styles that an edit
// control takes only as it is made, so it is made again when they change.
class TWin32Memo : public TWin32EditBase<TWSMemo>
{
public:
    explicit TWin32Memo(TMemo &Memo) : TWin32EditBase(Memo) { Remake(); }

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
        // Text that the user typed may lack its last line break. Adding b to "a" then inserts CR
        // LF, b, CR LF, so that b gets a line of its own.
        if (!text.empty() && text.back() != L'\n')
            added = L"\r\n" + added;
        const LPARAM end = LPARAM(GetWindowTextLengthW(Window()));
        // An empty selection at the end makes EM_REPLACESEL append; whatever was selected before
        // is not replaced.
        SendMessageW(Window(), EM_SETSEL, WPARAM(end), end);
        SendMessageW(Window(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
        SendMessageW(Window(), EM_SCROLLCARET, 0, 0);
    }

    void Clear() override { SetWindowTextW(Window(), L""); }

    void SetScrollBars(TScrollStyle Value) override
    {
        // Without this check, setting the same value again would replace the window, along with
        // its selection and undo history.
        if (Value == FScrollBars && Window())
            return;
        FScrollBars = Value;
        Remake();
    }

    void SetWordWrap(bool Value) override
    {
        if (Value == FWordWrap && Window())
            return;
        FWordWrap = Value;
        Remake();
    }

    bool ReadOnly() const override { return ReadOnlyState(); }
    void SetReadOnly(bool Value) override { SetReadOnlyState(Value); }

    void SetAccessibleName(const std::string &Utf8) override
    {
        // The name belongs to the window, so it is kept here for Remake to give to the next one.
        FAccessibleName = Utf8;
        NameForScreenReaders(Window(), Utf8);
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

    void Remake()
    {
        DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_TABSTOP;
        if (FScrollBars == ssVertical || FScrollBars == ssBoth)
            style |= WS_VSCROLL;
        if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
            style |= WS_HSCROLL;
        // A multi-line edit control wraps its text unless it can scroll sideways.
        if (!FWordWrap)
            style |= ES_AUTOHSCROLL;
        HWND old = Window();
        // The first call, from the constructor, has nothing to carry over.
        if (!old) {
            MakeWindow(style);
            return;
        }
        const std::wstring text = WideText();
        RECT bounds{};
        GetWindowRect(old, &bounds);
        HWND parent = GetParent(old);
        // GetWindowRect gives screen coordinates, but MoveWindow below takes a child's place
        // relative to its parent.
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&bounds), 2);
        const bool visible = (GetWindowLongPtrW(old, GWL_STYLE) & WS_VISIBLE) != 0;
        const bool readOnly = ReadOnlyState();
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(old, WM_GETFONT, 0, 0));
        // Lets go of the old window first, so that the messages of its destruction do not reach
        // Message. What is read through Window(), such as the text and the read-only state, has to
        // be fetched before this.
        Attach(nullptr);
        DestroyWindow(old);
        MakeWindow(style);
        ::SetParent(Window(), parent);
        MoveWindow(Window(), bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, FALSE);
        // Given directly, since FCharset still holds the old value and FollowText would see no
        // change to send.
        SendMessageW(Window(), WM_SETFONT, WPARAM(font), FALSE);
        SetWindowTextW(Window(), text.c_str());
        SetReadOnlyState(readOnly);
        if (!FAccessibleName.empty())
            NameForScreenReaders(Window(), FAccessibleName);
        if (visible)
            ShowWindow(Window(), SW_SHOWNA);
    }

    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    std::string FAccessibleName;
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
