/*
 * Shows a modal message box as a real Windows dialog, laid out in code and pumped until it is
 * closed. ShowMessageBox makes a TMessageBox on the stack and runs it; the box has TBoxText wrap
 * and measure the message, sizes itself by the result and later passes paint requests to the same
 * object. No key or window message destroys the box: they set a closed flag, which ends the
 * message loop in Run, and Run then takes the window down. The dialog reaches its object through a
 * pointer stored as it opens, so the object must outlive the window.
 */
#include "vcl/ControlNames.h"
#include "vcl/MessageBox.h"
#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <algorithm>
#include <vector>

namespace Vcl {

namespace {

// One piece of a laid-out message: text, or a control character's block.
struct TPiece
{
    // Counted from zero; Draw multiplies it by the line height, so a piece holds no vertical
    // position of its own.
    int Line = 0;
    int X = 0;
    int Width = 0;
    std::wstring Text;
    bool Block = false;
};

// The message text laid out as the box shows it: wrapped between words
// (or anywhere in a word longer than a line) at MaxWidth, tabs expanded
// to every eighth average character, each control character but the tab a
// block with its abbreviation; lines past MaxHeight left out, and an
// ellipsis line saying so.
class TBoxText
{
public:
    // The whole layout is done here; Width, Height and Draw only read its result. Context is
    // needed for measuring, so it must have a device context's normal life until the constructor
    // returns, but Draw is given its own.
    TBoxText(HDC Context, HFONT Font, HFONT BlockFont, const std::wstring &Text, bool LineBreaks, int MaxWidth,
             int MaxHeight, int AverageCharWidth)
        : FContext(Context), FFont(Font), FBlockFont(BlockFont), FMaxWidth(std::max(1, MaxWidth)),
          FTabWidth(8 * std::max(1, AverageCharWidth))
    {
        TEXTMETRICW metrics{};
        HGDIOBJ old = SelectObject(Context, Font);
        GetTextMetricsW(Context, &metrics);
        SelectObject(Context, old);
        FLineHeight = std::max(1, int(metrics.tmHeight));
        FMaxLines = std::max(1, MaxHeight / FLineHeight - 1);
        LayOut(Text, LineBreaks);
    }

    int Width() const { return FWidth; }
    // The ellipsis line is not counted in FLines, so it is added here.
    int Height() const { return (FLines + (FTruncated ? 1 : 0)) * FLineHeight; }

    void Draw(HDC Context, const RECT &Area) const
    {
        HGDIOBJ old = SelectObject(Context, FFont);
        SetBkMode(Context, TRANSPARENT);
        ::SetTextColor(Context, GetSysColor(COLOR_BTNTEXT));
        // Each round starts with the text font and colour selected; the block branch changes both
        // and must put them back for the next piece and for the ellipsis.
        for (const TPiece &piece : FPieces) {
            const int x = Area.left + piece.X;
            const int y = Area.top + piece.Line * FLineHeight;
            if (!piece.Block) {
                TextOutW(Context, x, y, piece.Text.c_str(), int(piece.Text.size()));
                continue;
            }
            // Drawn one pixel short at the top, right and bottom, so that neighbouring blocks stay
            // apart.
            RECT block{x, y + 1, x + piece.Width - 1, y + FLineHeight - 1};
            FillRect(Context, &block, GetSysColorBrush(COLOR_HIGHLIGHT));
            SelectObject(Context, FBlockFont);
            ::SetTextColor(Context, GetSysColor(COLOR_HIGHLIGHTTEXT));
            DrawTextW(Context, piece.Text.c_str(), int(piece.Text.size()), &block,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(Context, FFont);
            ::SetTextColor(Context, GetSysColor(COLOR_BTNTEXT));
        }
        if (FTruncated)
            TextOutW(Context, Area.left, Area.top + FLines * FLineHeight, L"\x2026", 1);
        SelectObject(Context, old);
    }

private:
    // Measures in the constructor's context, so it may be called only while the layout is being
    // made.
    int TextWidth(const std::wstring &Text, HFONT Font) const
    {
        HGDIOBJ old = SelectObject(FContext, Font);
        SIZE extent{};
        GetTextExtentPoint32W(FContext, Text.c_str(), int(Text.size()), &extent);
        SelectObject(FContext, old);
        return int(extent.cx);
    }

    static bool IsControl(wchar_t Unit) { return IsControlCharacter(unsigned(Unit)); }

    // Whether another line may begin; false once the box is full.
    bool NewLine()
    {
        // Once this fails the layout stops for good: every caller passes the false on, up to
        // LayOut, which returns. FTruncated then makes Height and Draw add the ellipsis.
        if (FLines + 1 >= FMaxLines) {
            FTruncated = true;
            return false;
        }
        ++FLines;
        FX = 0;
        return true;
    }

    void Place(TPiece Piece)
    {
        Piece.Line = FLines - 1;
        Piece.X = FX;
        FX += Piece.Width;
        // Blanks are placed without asking whether they fit, so FX may pass the edge; the width
        // reported is held to FMaxWidth all the same.
        FWidth = std::max(FWidth, std::min(FX, FMaxWidth));
        FPieces.push_back(std::move(Piece));
    }

    // One character of a word, a block or a letter.
    TPiece PieceOf(wchar_t Unit) const
    {
        TPiece piece;
        if (IsControl(Unit)) {
            const char *name = ControlAbbreviation(unsigned(Unit));
            piece.Text = Wide(name ? name : "?");
            // The four extra pixels give the abbreviation some room inside its block.
            piece.Width = TextWidth(piece.Text, FBlockFont) + 4;
            piece.Block = true;
        } else {
            piece.Text = std::wstring(1, Unit);
            piece.Width = TextWidth(piece.Text, FFont);
        }
        return piece;
    }

    // Places a word, on the next line where it does not fit on this one,
    // and broken anywhere where it does not fit on any.
    bool PlaceWord(const std::wstring &Word)
    {
        // The word is cut into runs of letters and single blocks and measured whole before any of
        // it is placed, since its full width decides the line it goes on.
        std::vector<TPiece> pieces;
        int width = 0;
        std::wstring letters;
        // Ends the current run of letters. A run is measured and drawn as one text, not as a sum
        // of single letters.
        const auto flush = [&] {
            if (letters.empty())
                return;
            TPiece piece;
            piece.Text = letters;
            piece.Width = TextWidth(letters, FFont);
            width += piece.Width;
            pieces.push_back(std::move(piece));
            letters.clear();
        };
        for (const wchar_t unit : Word) {
            if (IsControl(unit)) {
                flush();
                pieces.push_back(PieceOf(unit));
                width += pieces.back().Width;
            } else {
                letters += unit;
            }
        }
        flush();
        // At the start of a line a new one would give no more room, so a word that is too wide
        // does not leave an empty line behind it.
        if (FX > 0 && FX + width > FMaxWidth && !NewLine())
            return false;
        if (FX + width <= FMaxWidth) {
            for (TPiece &piece : pieces)
                Place(std::move(piece));
            return true;
        }
        // Reached only by a word wider than a whole line. It is placed unit by unit, and the FX >
        // 0 test lets a unit wider than the line stand alone on it, so that each step moves
        // forward.
        for (const wchar_t unit : Word) {
            TPiece piece = PieceOf(unit);
            if (FX > 0 && FX + piece.Width > FMaxWidth && !NewLine())
                return false;
            Place(std::move(piece));
        }
        return true;
    }

    void LayOut(const std::wstring &Text, bool LineBreaks)
    {
        std::wstring word;
        // Runs one step past the end, so that the last word is placed by the same code as the
        // others. The end is told by the index, not by the zero in unit, because the text may
        // itself hold a zero character.
        for (std::size_t i = 0; i <= Text.size(); ++i) {
            const wchar_t unit = i < Text.size() ? Text[i] : L'\0';
            const bool end = i == Text.size();
            // Without LineBreaks, CR and LF are added to the word like any other character and
            // reach PieceOf with it.
            const bool lineBreak = LineBreaks && (unit == L'\n' || unit == L'\r');
            if (!end && !lineBreak && unit != L' ' && unit != L'\t') {
                word += unit;
                continue;
            }
            if (!word.empty() && !PlaceWord(word))
                return;
            word.clear();
            if (end)
                return;
            if (lineBreak) {
                // CR LF counts as one break; a CR or an LF alone is a break too.
                if (unit == L'\r' && i + 1 < Text.size() && Text[i + 1] == L'\n')
                    ++i;
                if (!NewLine())
                    return;
            } else if (unit == L'\t') {
                // The next stop strictly after FX: with stops every 48 pixels, an FX of 50 goes to
                // 96, and so does an FX of exactly 48.
                const int next = (FX / FTabWidth + 1) * FTabWidth;
                // A tab with no stop left on the line acts as a line break.
                if (next > FMaxWidth) {
                    if (!NewLine())
                        return;
                } else {
                    FX = next;
                    FWidth = std::max(FWidth, FX);
                }
            } else {
                // A blank is a piece of its own and never starts a line by itself; the word after
                // it wraps if need be.
                TPiece space;
                space.Text = L" ";
                space.Width = TextWidth(space.Text, FFont);
                Place(std::move(space));
            }
        }
    }

    // Used for measuring during construction only; the caller may release it afterwards.
    HDC FContext;
    HFONT FFont;
    HFONT FBlockFont;
    int FMaxWidth;
    int FTabWidth;
    int FLineHeight = 1;
    int FMaxLines = 1;
    // Lines begun so far, the current one included; its index is therefore FLines - 1.
    int FLines = 1;
    int FX = 0;
    int FWidth = 0;
    bool FTruncated = false;
    std::vector<TPiece> FPieces;
};

// The message as a screen reader speaks it: each control character by its
// name in words, set off by blanks.
std::string SpokenMessage(const std::string &Utf8)
{
    std::string spoken;
    for (const char byte : Utf8) {
        const unsigned code = static_cast<unsigned char>(byte);
        if (!IsControlCharacter(code) || code == '\t') {
            spoken += byte;
            continue;
        }
        // A control character just before has already left a blank, so two in a row are parted by
        // one blank, not two.
        if (!spoken.empty() && spoken.back() != ' ')
            spoken += ' ';
        spoken += ControlName(code);
        spoken += ' ';
    }
    return spoken;
}

// A dialog template with no controls: the box is a real dialog window, as
// screen readers know message boxes, and its parts are added as it opens.
struct TEmptyTemplate
{
    DLGTEMPLATE Header;
    // Windows reads these three words directly after the header: zero means no menu, the standard
    // dialog class and an empty title. They must stay here and in this order.
    WORD Menu = 0;
    WORD WindowClass = 0;
    WORD Title = 0;
};

// Declared ahead because Make needs its address, while its body needs the whole of TMessageBox.
INT_PTR CALLBACK BoxProcedure(HWND, UINT, WPARAM, LPARAM);

constexpr int TextId = 100;

// The library's message box: fixed size, centred on the screen, the
// application's title as caption, one OK button that is both default and
// cancel. Enter or Esc without Shift, Ctrl or Alt closes it; Ctrl+C copies
// its texts; every other key is ignored; the program's other windows are
// disabled while it is open.
class TMessageBox : public TKeyReceiver
{
public:
    TMessageBox(const std::string &Caption, const std::string &Message, bool StopIcon)
        : FCaption(Caption), FMessage(Message), FStopIcon(StopIcon)
    {}

    ~TMessageBox() override
    {
        // Run clears FBox when it has destroyed the window itself; it is still set here when an
        // exception, such as one from LayOut, cut Run short.
        if (FBox)
            DestroyWindow(FBox);
    }

    TMessageBox(const TMessageBox &) = delete;
    TMessageBox &operator=(const TMessageBox &) = delete;

    void Run()
    {
        // Focus and active window are read before the box is made and shown, since showing it
        // takes both away.
        HWND focus = GetFocus();
        HWND owner = GetActiveWindow();
        Make(owner);
        // Must follow Make: the box is left out by comparing with FBox.
        const std::vector<HWND> disabled = DisableOthers();
        ShowWindow(FBox, SW_SHOW);
        SetForegroundWindow(FBox);
        SetFocus(FOk);
        // Keys come to KeyDown only while the loop runs; the receiver is taken back afterwards
        // because this object lives on the caller's stack.
        SetKeyReceiver(this);
        const bool running = PumpMessages([this] { return FClosed; });
        SetKeyReceiver(nullptr);
        // The owner is enabled again before the box goes, so that the
        // system gives it the activation back.
        for (HWND window : disabled)
            EnableWindow(window, TRUE);
        DestroyWindow(FBox);
        FBox = nullptr;
        if (!running)
            return;
        // The window that had the focus is made the active one again, not
        // left to whichever the window manager chooses.
        if (owner && IsWindow(owner))
            SetForegroundWindow(owner);
        // The window may have been destroyed while the loop ran, so the handle is tested before
        // use.
        if (focus && IsWindow(focus)) {
            // Noted first, because SetFocus delivers its focus messages before it returns.
            NoteFocusOrigin(TFocusOrigin::Return);
            SetFocus(focus);
        }
    }

    void KeyDown(WPARAM Key) override
    {
        // The key code of a letter is its capital, so 'C' matches with or without Shift; the
        // modifiers are passed on separately, a negative key state meaning that the key is down.
        const TBoxKey key = Key == VK_RETURN   ? TBoxKey::Enter
                            : Key == VK_ESCAPE ? TBoxKey::Escape
                            : Key == 'C'       ? TBoxKey::C
                                               : TBoxKey::Other;
        switch (MessageBoxKeyAction(key, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                                    GetKeyState(VK_MENU) < 0)) {
        case TBoxKeyAction::Close:
            FClosed = true;
            break;
        case TBoxKeyAction::Copy:
            CopyToClipboard();
            break;
        case TBoxKeyAction::Ignore:
            break;
        }
    }

    // The box's share of the dialog procedure: TRUE means handled, FALSE leaves the message to
    // Windows' own dialog handling.
    INT_PTR Message(UINT Msg, WPARAM WParam, LPARAM LParam)
    {
        switch (Msg) {
        // A click on OK arrives as IDOK, and the dialog's own cancel command as IDCANCEL. Only the
        // flag is set, so that Run can enable the other windows before the box is destroyed.
        case WM_COMMAND:
            if (LOWORD(WParam) == IDOK || LOWORD(WParam) == IDCANCEL)
                FClosed = true;
            return TRUE;
        case WM_CLOSE:
            FClosed = true;
            return TRUE;
        case WM_DRAWITEM: {
            const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(LParam);
            if (item->CtlID != TextId || !FText)
                return FALSE;
            FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
            FText->Draw(item->hDC, item->rcItem);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

private:
    void Make(HWND Owner)
    {
        TEmptyTemplate dialog{};
        // Made without WS_VISIBLE: the box stays hidden until LayOut has sized it and Run shows
        // it.
        dialog.Header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        FBox = CreateDialogIndirectParamW(Instance(), &dialog.Header, Owner, &BoxProcedure,
                                          reinterpret_cast<LPARAM>(this));
        if (!FBox)
            throw Exception("The message box cannot be made (error " +
                            IntToStr(static_cast<long long>(GetLastError())) + ")");
        SetWindowTextW(FBox, Wide(FCaption).c_str());
        LayOut();
    }

    // The order matters: the fonts give the units, the units and the screen give the limits for
    // the text, the measured text gives the layout, and only then are the controls made and the
    // frame sized around them.
    void LayOut()
    {
        const int dpi = Widgetset().ScreenPixelsPerInch();
        TFont font; // the forms' font at this resolution
        font.SetHeight(MulDiv(font.GetHeight(), dpi, 96));
        const std::wstring message = Wide(FMessage);
        HFONT textFont = FontOf(font, CharsetFor(message, font));
        TFont blockFont;
        blockFont.SetName("Arial");
        // Scaled from 96 dots per inch: at 144 the height becomes -12.
        blockFont.SetHeight(MulDiv(-8, dpi, 96));
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, textFont);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen, &metrics);
        SIZE alphabet{};
        // The average character width is taken over these 52 letters: an extent of 364 pixels
        // gives 7.
        GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
        SelectObject(screen, old);
        const TDialogMetrics units(int(alphabet.cx) / 52, int(metrics.tmHeight));
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        // The height the text may not use: margins, spacing, button and a further 64 pixels.
        const int chrome = 2 * units.VertMargin + units.VertSpacing + units.ButtonHeight + 64;
        // FStopIcon is passed as LineBreaks, so only the box with the icon breaks lines at CR and
        // LF. The text is limited to half the screen's width, and must be laid out before the
        // screen's context is released.
        FText = std::make_unique<TBoxText>(screen, textFont, FontOf(blockFont), message, FStopIcon, screenWidth / 2,
                                           std::max(1, screenHeight - chrome), units.AverageCharWidth);
        const int captionRoom = CaptionRoom(screen);
        ReleaseDC(nullptr, screen);

        const int iconSize = FStopIcon ? GetSystemMetrics(SM_CXICON) : 0;
        const TMessageBoxLayout layout =
            LayOutMessageBox(units, iconSize, FText->Width(), FText->Height(), captionRoom);
        if (FStopIcon) {
            HWND icon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON, layout.IconLeft,
                                        layout.IconTop, iconSize, iconSize, FBox, nullptr, Instance(), nullptr);
            // A shared system icon, which must not be destroyed by the box.
            SendMessageW(icon, STM_SETICON, WPARAM(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND))), 0);
        }
        // The text is drawn by the box; a screen reader reads it from here.
        const std::string spoken =
            (FStopIcon ? std::string(StopIconMeaning) + ": " : std::string()) + SpokenMessage(FMessage);
        // Owner-drawn, so Windows asks the box to paint it with WM_DRAWITEM, where TextId
        // identifies it; the window's own text is never drawn.
        CreateWindowExW(0, L"STATIC", Wide(spoken).c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOPREFIX,
                        layout.TextLeft, layout.TextTop, FText->Width(), FText->Height(), FBox,
                        reinterpret_cast<HMENU>(INT_PTR(TextId)), Instance(), nullptr);
        FOk = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                              layout.ButtonLeft, layout.ButtonTop, layout.ButtonWidth, layout.ButtonHeight, FBox,
                              reinterpret_cast<HMENU>(INT_PTR(IDOK)), Instance(), nullptr);
        SendMessageW(FOk, WM_SETFONT, WPARAM(FontOf(font)), FALSE);
        SendMessageW(FBox, DM_SETDEFID, IDOK, 0);

        RECT outer{0, 0, layout.ClientWidth, layout.ClientHeight};
        AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrW(FBox, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(FBox, GWL_EXSTYLE)));
        // The frame grows the rectangle to the left and upwards too, so the size is a difference:
        // from -3 to 303 is 306 wide.
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        SetWindowPos(FBox, nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The caption is centred in the title bar between the window's icon and
    // up to three buttons, each about as wide as the bar is high: the box
    // leaves room for three of them on either side.
    int CaptionRoom(HDC Screen) const
    {
        NONCLIENTMETRICSW metrics{};
        // Windows tells the structure's version by this size and fails the call without it.
        metrics.cbSize = sizeof metrics;
        HFONT title = nullptr;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            title = CreateFontIndirectW(&metrics.lfCaptionFont);
        HGDIOBJ old = SelectObject(Screen, title ? static_cast<HGDIOBJ>(title) : GetStockObject(SYSTEM_FONT));
        const std::wstring caption = Wide(FCaption);
        SIZE extent{};
        GetTextExtentPoint32W(Screen, caption.c_str(), int(caption.size()), &extent);
        // The font must be out of the context before it is deleted. The stock font used when none
        // could be made is not deleted.
        SelectObject(Screen, old);
        if (title)
            DeleteObject(title);
        // Three buttons' room on both sides makes six bar heights: a caption of 120 pixels and a
        // bar of 23 give 120 + 138 = 258.
        return int(extent.cx) + 6 * GetSystemMetrics(SM_CYCAPTION);
    }

    // Every enabled window of the program but the box, disabled.
    std::vector<HWND> DisableOthers() const
    {
        std::vector<HWND> windows;
        // The windows are collected first and disabled afterwards, as EnableWindow sends messages
        // whose handlers could change the windows during the enumeration.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND Window, LPARAM Found) -> BOOL {
                reinterpret_cast<std::vector<HWND> *>(Found)->push_back(Window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        std::vector<HWND> disabled;
        for (HWND window : windows)
            if (window != FBox && IsWindowEnabled(window)) {
                // Only windows that were enabled are remembered, so one already disabled, by an
                // outer message box for instance, stays so when this box closes.
                EnableWindow(window, FALSE);
                disabled.push_back(window);
            }
        return disabled;
    }

    void CopyToClipboard() const
    {
        MessageBeep(MB_OK);
        const std::wstring text = Wide(MessageBoxClipboardText(FCaption, FMessage));
        // The clipboard may be held by another program; the copy is then dropped without a
        // message.
        if (!OpenClipboard(FBox))
            return;
        EmptyClipboard();
        // The format calls for a terminating zero, so one unit more than the text is copied.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void *data = GlobalLock(memory)) {
                std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t *>(data));
                GlobalUnlock(memory);
                // Once this succeeds the memory belongs to the system and must not be freed here;
                // it is freed only on failure.
                if (!SetClipboardData(CF_UNICODETEXT, memory))
                    GlobalFree(memory);
            } else {
                GlobalFree(memory);
            }
        }
        CloseClipboard();
    }

    std::string FCaption;
    std::string FMessage;
    bool FStopIcon;
    HWND FBox = nullptr;
    HWND FOk = nullptr;
    std::unique_ptr<TBoxText> FText;
    // Set by KeyDown and Message, and tested by the loop in Run.
    bool FClosed = false;
};

INT_PTR CALLBACK BoxProcedure(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_INITDIALOG) {
        // LParam is the TMessageBox that Make passed on creating the dialog.
        SetWindowLongPtrW(Window, DWLP_USER, LParam);
        // FALSE keeps Windows from choosing the focus; Run gives it to the button.
        return FALSE;
    }
    // Null for messages that come before WM_INITDIALOG, which are left to Windows.
    auto *box = reinterpret_cast<TMessageBox *>(GetWindowLongPtrW(Window, DWLP_USER));
    return box ? box->Message(Msg, WParam, LParam) : FALSE;
}

} // namespace

// Returns only when the box has closed. Both texts are turned into UTF-8 here, the form that
// TMessageBox works with.
void TWin32Widgetset::ShowMessageBox(const AnsiString &Msg, bool StopIcon)
{
    TMessageBox box(AnsiToUtf8(Application->Title()), AnsiToUtf8(Msg), StopIcon);
    box.Run();
}

} // namespace Vcl
