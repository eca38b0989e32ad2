// Forms and their controls: focus and AutoSelect, the list's appending,
// scaling to the screen's resolution, where the window goes and how it
// scrolls, and how control characters show.

#include "TestSupport.h"

#include "vcl/Placement.h"
#include "vcl/qt/FrameMemory.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// The key findsTheRememberedFrame looks up. Its rows spell the same text out in their file
// contents, so a change here has to be made there too.
const std::string OwnKey = "xcb/-/96dpi/border2";

// A failing QVERIFY2 returns from this helper alone: the test is marked as failed, but its caller
// runs on. The file is closed when the function returns, so the text is on disk before a caller
// reads it.
void WriteFile(const QString &FileName, const QByteArray &Text)
{
    QFile file(FileName);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(Text) == Text.size(), qPrintable(file.errorString()));
}

// The sizes are chosen to tell cases apart. Label1 turns AutoSize off and has to keep 233 x 13,
// while Label2 states a width of 334 that its text need not have, so a measured width shows.
// PixelsPerInch and TextHeight are the base that scalesToAnotherResolution scales from, and
// TabOrder makes Edit1 the first tab stop and Memo1 the second.
const char *const Description = R"(object Form1: TTestForm
  Left = 40
  Top = 30
  Width = 400
  Height = 300
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 16
    Width = 233
    Height = 13
    AutoSize = False
    Caption = 'fixed'
  end
  object Label2: TLabel
    Left = 8
    Top = 40
    Width = 334
    Height = 13
    Caption = 'sized to its text'
  end
  object Edit1: TEdit
    Left = 48
    Top = 64
    Width = 97
    Height = 21
    TabOrder = 0
    Text = 'ID input box'
  end
  object Memo1: TMemo
    Left = 0
    Top = 120
    Width = 300
    Height = 100
    Lines.Strings = (
      'Input List')
    ScrollBars = ssVertical
    TabOrder = 1
  end
end
)";

// Each test makes a fixture of its own, so text, focus and scaling never carry over from one test
// to the next. Form owns the form; the other pointers only refer to its controls.
struct TFormFixture
{
    // The form is built in the body, after the members below have been set to nullptr. In the
    // initializer list it would be built first, since Form is declared first, and the nulls would
    // then overwrite the pointers that Field has filled in.
    TFormFixture()
    {
        Form = BuildForm(Description, [this](TPublisher &p) {
            p.Field("Label1", FixedLabel);
            p.Field("Label2", SizedLabel);
            p.Field("Edit1", Edit);
            p.Field("Memo1", Memo);
        });
    }

    // Gives null when the control is not backed by a QLineEdit. The tests use the result
    // unchecked, so a change of the widget class ends in a crash here and not in a failed
    // comparison.
    QLineEdit *LineEdit() const { return qobject_cast<QLineEdit *>(Vcl::WidgetOf(Edit)); }
    QPlainTextEdit *PlainText() const { return qobject_cast<QPlainTextEdit *>(Vcl::WidgetOf(Memo)); }

    std::unique_ptr<TTestForm> Form;
    TLabel *FixedLabel = nullptr;
    TLabel *SizedLabel = nullptr;
    TEdit *Edit = nullptr;
    TMemo *Memo = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name without that ending. Renaming one of such a pair means renaming
// the other.
class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheFirstTabStopFocusedAndSelected()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        QVERIFY(f.Edit->Focused());
        QCOMPARE(f.Form->ActiveControl(), f.Edit);
        QCOMPARE(f.LineEdit()->selectedText(), QStringLiteral("ID input box"));
        // Typing replaces a selection, so only "7" is left. Had the text not been selected, the
        // old text would still be there beside it.
        TypeText(QStringLiteral("7"));
        QCOMPARE(f.Edit->GetText(), AnsiString("7"));
    }

    void selectsAllWhenEnteredByKeyboardNotByMouseOrReturn()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QVERIFY(f.Memo->Focused());
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so the way back from the list has
        // to send that one.
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(f.LineEdit()->selectedText(), QStringLiteral("ID input box"));

        // The selection made by the keyboard is dropped first, so that one found after the message
        // box could only come from the focus returning.
        f.LineEdit()->deselect();
        TBoxWatcher boxes;
        ShowMessage("hello");
        // The focus may come back only once events have been processed, so this polls until it
        // has.
        QTRY_VERIFY(f.Edit->Focused());
        QCOMPARE(f.LineEdit()->selectedText(), QString()); // the focus only came back

        // The focus has to leave the edit first; otherwise the click would land in a control that
        // has it already and would test no entering at all.
        f.Memo->SetFocus();
        QTest::mouseClick(Vcl::WidgetOf(f.Edit), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.Edit->Focused());
        QCOMPARE(f.LineEdit()->selectedText(), QString());
    }

    void listAppendsLinesAtTheEnd()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        QCOMPARE(f.Memo->Lines->Count(), 1);
        // The text ends with a line break although Count is 1: the empty line after the last break
        // is where the next line goes and is not an item of the list.
        QCOMPARE(f.PlainText()->toPlainText(), QStringLiteral("Input List\n"));

        f.Memo->Lines->Add("1#: 741\r");
        QCOMPARE(f.Memo->Lines->Count(), 2);
        QCOMPARE(f.Memo->Lines->Get(1), AnsiString("1#: 741\r"));
        // The carriage return is shown as U+F70D, that is 0xF700 + 0x0D, while Get above gives
        // back the original character.
        QCOMPARE(f.PlainText()->toPlainText(), QStringLiteral("Input List\n1#: 741\uF70D\n"));
        // The caret ends behind the last break: 11 characters for the first line with its break
        // and 9 for the second make position 20.
        QCOMPARE(f.PlainText()->textCursor().position(), f.PlainText()->toPlainText().size());

        // Text typed after the last line break goes on a line of its own.
        f.PlainText()->moveCursor(QTextCursor::End);
        // This leaves the document without a final break. Add has to end the typed line before it
        // appends, or "typed" and "2#: 9" would run together; hence four lines and not three.
        f.PlainText()->insertPlainText(QStringLiteral("typed"));
        f.Memo->Lines->Add("2#: 9\r");
        QCOMPARE(f.Memo->Lines->Count(), 4);
        QCOMPARE(f.Memo->Lines->Get(2), AnsiString("typed"));
        QCOMPARE(f.Memo->Lines->Get(3), AnsiString("2#: 9\r"));
    }

    void listScrollsTheNewLineIntoView()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        for (int i = 0; i < 200; ++i)
            f.Memo->Lines->Add(IntToStr(i));
        QVERIFY(f.PlainText()->verticalScrollBar()->value() > 0);
        // "Input List" is block 0, so the number i stands in block i + 1 and "199" in block 200.
        // The empty block after it holds the caret, and both have to be in view.
        QTextCursor last(f.PlainText()->document()->findBlockByNumber(200));
        QCOMPARE(last.block().text(), QStringLiteral("199"));
        const QRect viewport = f.PlainText()->viewport()->rect();
        QVERIFY(viewport.contains(f.PlainText()->cursorRect(last)));
        QVERIFY(viewport.contains(f.PlainText()->cursorRect()));
    }

    void listIndexOutOfBoundsIsAnError()
    {
        TFormFixture f;
        try {
            // With one line in the list, 1 is the first index out of range, although the widget
            // does have an empty line there.
            f.Memo->Lines->Get(1);
            QFAIL("no error");
        } catch (const Exception &error) {
            QCOMPARE(error.Message, AnsiString("List index out of bounds (1)"));
        }
    }

    void controlCharactersShowAsPictures()
    {
        TFormFixture f;
        f.Edit->Text = "12\b3\r";
        QCOMPARE(f.LineEdit()->text(), QStringLiteral("12\uF7083\uF70D"));
        QCOMPARE(f.Edit->GetText(), AnsiString("12\b3\r"));
    }

    void labelsSizeToTheirTextOnlyWithAutoSize()
    {
        TFormFixture f;
        // The caption "fixed" plays no part here: the label keeps the size the description gives
        // it.
        QCOMPARE(Vcl::WidgetOf(f.FixedLabel)->size(), QSize(233, 13));
        const QFontMetrics metrics(Vcl::WidgetOf(f.SizedLabel)->font());
        // The expected width is measured with the widget's own font, so the test holds for
        // whichever font the machine supplies.
        QCOMPARE(f.SizedLabel->GetWidth(), metrics.horizontalAdvance(QStringLiteral("sized to its text")));
        QCOMPARE(f.SizedLabel->GetHeight(), metrics.height());
    }

    void scalesToAnotherResolution()
    {
        TFormFixture f;
        const int textHeight = 20; // -11 * 144 / 96 is -17: the classic font's 20-pixel strike

        // Places and sizes scale by the ratio of the text heights, 20 / 13, and not by 144 / 96.
        // The edit's left edge goes from 48 to 74 (73.8 rounded), where 1.5 would give 72.
        f.Form->ScaleForDpi(144);
        QCOMPARE(f.Form->Font->GetHeight(), -17);
        QCOMPARE(Vcl::WidgetOf(f.Edit)->geometry(), QRect(MulDiv(48, textHeight, 13), MulDiv(64, textHeight, 13),
                                                          MulDiv(97, textHeight, 13), MulDiv(21, textHeight, 13)));
        QCOMPARE(f.Form->GetWidth(), 400); // the window's outer size stays
        QCOMPARE(f.Form->GetHeight(), 300);
        QCOMPARE(f.SizedLabel->GetHeight(), textHeight);
    }

    // cardbox's window, designed 599 x 387 at 517, 184 around the classic
    // frame (8 x 27), its controls reaching 585 x 353.
    void placesTheWindowOnAnyScreenAndFrame_data()
    {
        // textHeight over 13 is the scale. frame holds the margins in the order left, top, right,
        // bottom, all zero while the window has no frame yet; current is where the window already
        // stands, if anywhere.
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<std::optional<QPoint>>("current");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("client");
        const QRect screen(0, 0, 1280, 1024);
        const QMargins openbox(1, 20, 1, 5);
        const std::optional<QPoint> none;
        // The client area is the outer size less the frame: 599 - 2 by 387 - 25.
        QTest::newRow("96 dpi, openbox: as designed")
            << 13 << openbox << screen << none << QPoint(517, 184) << QSize(597, 362);
        QTest::newRow("96 dpi, not framed yet")
            << 13 << QMargins() << screen << none << QPoint(517, 184) << QSize(599, 387);
        // 387 - 37 would leave 350, less than the designed client height of 387 - 27 = 360. The
        // client area keeps 360 and the window grows by 10.
        QTest::newRow("96 dpi, 37 px title bar: taller by the difference")
            << 13 << QMargins(0, 37, 0, 0) << screen << none << QPoint(517, 184) << QSize(599, 360);
        // The designed client area, 591 x 360, times 20 / 13 is 909 x 554, and with the frame 911
        // x 579. The left edge scales to 795, from where 911 would run past 1280, so the window
        // moves left to 369; the top, 283, fits.
        QTest::newRow("144 dpi: client and place scaled, moved onto the screen")
            << 20 << openbox << screen << none << QPoint(1280 - 911, 283) << QSize(909, 554);
        QTest::newRow("144 dpi, not framed yet: fitted with the classic frame scaled, 12 x 42")
            << 20 << QMargins() << screen << none << QPoint(1280 - 909 - 12, 283) << QSize(909, 554);
        // At twice the size, 1182 x 720 and a frame of 16 x 54, the window fits neither from the
        // scaled left edge, 1034, nor from the scaled top, 368, so it is moved both ways.
        QTest::newRow("192 dpi, not framed yet: on the screen with that frame")
            << 26 << QMargins() << screen << none << QPoint(1280 - 1182 - 16, 1024 - 720 - 54) << QSize(1182, 720);
        // 359 + 911 is 1270, within the screen, so the window is not moved a second time to 369.
        QTest::newRow("144 dpi, framed since, on the screen where it is: stays")
            << 20 << openbox << screen << std::optional<QPoint>(QPoint(359, 283)) << QPoint(359, 283)
            << QSize(909, 554);
        // 375 + 911 is 1286, six pixels too far.
        QTest::newRow("144 dpi, framed since, off the screen where it is: fitted")
            << 20 << openbox << screen << std::optional<QPoint>(QPoint(375, 283)) << QPoint(1280 - 911, 283)
            << QSize(909, 554);
        // 516, 164 is the designed place less the frame's left and top margins. The designed place
        // holds the whole window, so it wins over the current one.
        QTest::newRow("96 dpi, framed since, on the screen: where the description places it")
            << 13 << openbox << screen << std::optional<QPoint>(QPoint(516, 164)) << QPoint(517, 184)
            << QSize(597, 362);
        // The work area is 524 high and the window would need 554 + 25, so the client area shrinks
        // to what the frame leaves and the top moves down to 500.
        QTest::newRow("144 dpi under a tall top panel")
            << 20 << openbox << QRect(0, 500, 1280, 524) << none << QPoint(369, 500) << QSize(909, 524 - 25);
        // Three times 591 x 360 is 1773 x 1080, more than the screen has both ways, so the client
        // area is the screen less the frame.
        QTest::newRow("288 dpi: no larger than the screen")
            << 39 << openbox << screen << none << QPoint(0, 0) << QSize(1278, 999);
    }

    void placesTheWindowOnAnyScreenAndFrame()
    {
        QFETCH(int, textHeight);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(std::optional<QPoint>, current);
        QFETCH(QPoint, position);
        QFETCH(QSize, client);
        Vcl::TPlacementRequest request;
        request.Designed = {517, 184, 599, 387};
        request.ClassicFrame = {8, 27};
        request.Numerator = textHeight;
        request.Denominator = 13;
        // Unlike Designed and ClassicFrame, which go in at the design resolution, the reach of the
        // controls is handed over already scaled.
        request.Extent = {MulDiv(585, textHeight, 13), MulDiv(353, textHeight, 13)};
        request.Frame = {frame.left(), frame.top(), frame.right(), frame.bottom()};
        // A screen is given as its whole rectangle followed by its work area.
        request.Screens = {{{0, 0, 1280, 1024}, {available.x(), available.y(), available.width(), available.height()}}};
        if (current)
            request.Current = TPoint{current->x(), current->y()};
        const Vcl::TPlacement placement = Vcl::PlaceForm(request);
        QCOMPARE(QPoint(placement.Position.X, placement.Position.Y), position);
        QCOMPARE(QSize(placement.Client.Width, placement.Client.Height), client);
    }

    // At the design resolution, framed by openbox (1, 20, 1, 5): a window
    // the work area holds opens exactly as designed, one it would cut off
    // moves the least distance onto it and keeps its size.
    void opensWholeOnSmallScreens_data()
    {
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<std::optional<QPoint>>("current");
        QTest::addColumn<QPoint>("position");
        const QRect cardbox(517, 184, 599, 387);
        const QRect cardwatch(395, 134, 604, 321);
        const std::optional<QPoint> none;
        QTest::newRow("cardbox, 1280 x 1024: as designed")
            << cardbox << QRect(0, 0, 1280, 1024) << none << QPoint(517, 184);
        // 517 + 599 is 1116, past 1024, so only the left edge changes. In the 800 x 600 row below,
        // the height still fits, as 184 + 387 is 571.
        QTest::newRow("cardbox, 1024 x 768: in from the right")
            << cardbox << QRect(0, 0, 1024, 768) << none << QPoint(1024 - 599, 184);
        QTest::newRow("cardbox, 800 x 600") << cardbox << QRect(0, 0, 800, 600) << none << QPoint(800 - 599, 184);
        QTest::newRow("cardbox, 1024 x 768 above a 40 px panel")
            << cardbox << QRect(0, 0, 1024, 728) << none << QPoint(1024 - 599, 184);
        QTest::newRow("cardbox, 1024 x 768 below a 200 px top panel: down and in")
            << cardbox << QRect(0, 200, 1024, 568) << none << QPoint(1024 - 599, 200);
        QTest::newRow("cardwatch, 1280 x 1024: as designed")
            << cardwatch << QRect(0, 0, 1280, 1024) << none << QPoint(395, 134);
        QTest::newRow("cardwatch, 1024 x 768: as designed")
            << cardwatch << QRect(0, 0, 1024, 768) << none << QPoint(395, 134);
        QTest::newRow("cardwatch, 800 x 600") << cardwatch << QRect(0, 0, 800, 600) << none << QPoint(800 - 604, 134);
        QTest::newRow("cardwatch, 1024 x 768 above a 40 px panel")
            << cardwatch << QRect(0, 0, 1024, 728) << none << QPoint(395, 134);
        // 193 + 599 is 792, so the window is whole where it stands and stays there, although
        // fitting it from its designed place would give 201.
        QTest::newRow("cardbox, 800 x 600, framed since where it was moved to: stays")
            << cardbox << QRect(0, 0, 800, 600) << std::optional<QPoint>(QPoint(193, 184)) << QPoint(193, 184);
        QTest::newRow("cardbox, 800 x 600, framed since, cut off where it is: moved")
            << cardbox << QRect(0, 0, 800, 600) << std::optional<QPoint>(QPoint(517, 184)) << QPoint(201, 184);
    }

    void opensWholeOnSmallScreens()
    {
        QFETCH(QRect, designed);
        QFETCH(QRect, workArea);
        QFETCH(std::optional<QPoint>, current);
        QFETCH(QPoint, position);
        Vcl::TPlacementRequest request;
        request.Designed = {designed.x(), designed.y(), designed.width(), designed.height()};
        request.ClassicFrame = {8, 27};
        // For cardbox this gives 585 x 353, the same reach as in
        // placesTheWindowOnAnyScreenAndFrame.
        request.Extent = {designed.width() - 14, designed.height() - 34};
        request.Frame = {1, 20, 1, 5};
        // QRect::right() and bottom() name the last pixel inside, x + width - 1, so adding 1 gives
        // the far edge. The screen starts at 0, 0 and ends where the work area does.
        request.Screens = {{{0, 0, workArea.right() + 1, workArea.bottom() + 1},
                            {workArea.x(), workArea.y(), workArea.width(), workArea.height()}}};
        if (current)
            request.Current = TPoint{current->x(), current->y()};
        const Vcl::TPlacement placement = Vcl::PlaceForm(request);
        QCOMPARE(QPoint(placement.Position.X, placement.Position.Y), position);
        // Adding the frame, 1 + 1 and 20 + 5, back to the client area has to give the designed
        // outer size: the window is moved, never shrunk.
        QCOMPARE(QSize(placement.Client.Width + 2, placement.Client.Height + 25), designed.size());
    }

    // Of several monitors, the one that holds the designed top-left corner
    // gives the work area; where none holds it, the primary one (first).
    void fitsIntoTheMonitorThatHoldsTheWindow_data()
    {
        QTest::addColumn<QPoint>("designed");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("on the primary, whole") << QPoint(300, 184) << QPoint(300, 184);
        // The second monitor spans 1024 to 1824 and is 600 high. From 1300, 500 the window would
        // reach 1899, 887, so it moves to 1225, 213 and stays on that monitor.
        QTest::newRow("on the second, cut off there") << QPoint(1300, 500) << QPoint(1824 - 599, 600 - 387);
        QTest::newRow("on neither: onto the primary") << QPoint(3000, 184) << QPoint(1024 - 599, 184);
        QTest::newRow("left of the primary: onto it") << QPoint(-700, 184) << QPoint(0, 184);
    }

    void fitsIntoTheMonitorThatHoldsTheWindow()
    {
        QFETCH(QPoint, designed);
        QFETCH(QPoint, position);
        Vcl::TPlacementRequest request;
        request.Designed = {designed.x(), designed.y(), 599, 387};
        request.ClassicFrame = {8, 27};
        request.Frame = {1, 20, 1, 5};
        request.Screens = {{{0, 0, 1024, 768}, {0, 0, 1024, 728}}, {{1024, 0, 800, 600}, {1024, 0, 800, 600}}};
        const Vcl::TPlacement placement = Vcl::PlaceForm(request);
        QCOMPARE(QPoint(placement.Position.X, placement.Position.Y), position);
    }

    void neverEndsShortOfTheControls()
    {
        Vcl::TPlacementRequest request;
        request.Designed = {0, 0, 300, 200};
        request.ClassicFrame = {8, 27};
        // The controls reach further than the whole designed window, so the client area has to
        // grow beyond 300 x 200 in both directions.
        request.Extent = {320, 250};
        request.Screens = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}};
        QCOMPARE(Vcl::PlaceForm(request).Client, (TSize{320, 250}));
    }

    // What the screen cannot hold scrolls, as the classic AutoScroll does,
    // and the control that takes the focus is scrolled into view.
    void scrollsWhatTheScreenCannotHold()
    {
        TFormFixture f;
        f.Form->SetPosition(poDesigned);
        // Scaled before it is shown, so that the window is already too large for the screen when
        // it opens.
        f.Form->ScaleForDpi(288);
        ShowAndActivate(*f.Form);
        QWidget *window = Vcl::WidgetOf(f.Form);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(window->frameGeometry()));
        QScrollBar *horizontal = nullptr;
        // Only direct children count, because the list has scroll bars of its own deeper in the
        // tree and one of those could be taken for the form's.
        for (QScrollBar *bar : window->findChildren<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->orientation() == Qt::Horizontal)
                horizontal = bar;
        QVERIFY2(horizontal && horizontal->isVisible() && horizontal->maximum() > 0,
                 "the form has no scroll bar to reach its controls");

        // The controls move under the bar; the focus brings the list back.
        horizontal->setValue(horizontal->maximum());
        // Scrolling moves the widget but leaves Left as it was: the widget's x is Left less the
        // value of the bar.
        QCOMPARE(Vcl::WidgetOf(f.Edit)->x(), f.Edit->GetLeft() - horizontal->maximum());
        f.Memo->SetFocus();
        QTRY_VERIFY(f.Memo->Focused());
        QCOMPARE(Vcl::WidgetOf(f.Memo)->x(), f.Memo->GetLeft());
        // The list starts at Left 0, so its left edge is in view only with the bar all the way
        // back.
        QCOMPARE(horizontal->value(), 0);
    }

    void placesTheWindowAtItsDesignedOuterRectangle()
    {
        TFormFixture f;
        f.Form->SetPosition(poDesigned);
        ShowAndActivate(*f.Form);
        QCOMPARE(Vcl::WidgetOf(f.Form)->frameGeometry(), QRect(40, 30, 400, 300));
    }

    // A frame remembered from the last start is one line, "key left top
    // right bottom"; a line that is anything else holds no frame.
    void findsTheRememberedFrame_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QMargins>("frame");
        // A comment and another desktop's line, which a search has to pass over to reach the line
        // it wants.
        const QByteArray other = "# frames\nxcb/KDE/96dpi/border2 4 30 4 4\n";
        QTest::newRow("its own line") << other + "xcb/-/96dpi/border2 1 20 1 5\n" << true << QMargins(1, 20, 1, 5);
        QTest::newRow("the last line, with no end")
            << other + "xcb/-/96dpi/border2 1 20 1 5" << true << QMargins(1, 20, 1, 5);
        // All margins zero is a valid frame and equals the default QMargins, so only the found
        // column tells this row from those without a frame.
        QTest::newRow("the first of two") << QByteArray("xcb/-/96dpi/border2 0 0 0 0\nxcb/-/96dpi/border2 1 20 1 5\n")
                                          << true << QMargins(0, 0, 0, 0);
        // A null array stands for no file at all; the test then skips the writing.
        QTest::newRow("no file") << QByteArray() << false << QMargins();
        QTest::newRow("only other keys") << other << false << QMargins();
        // The key has to match as a whole, up to the space, and not just as the beginning of a
        // longer one.
        QTest::newRow("a key that only begins like it")
            << QByteArray("xcb/-/96dpi/border21 1 20 1 5\n") << false << QMargins();
        QTest::newRow("a margin missing") << QByteArray("xcb/-/96dpi/border2 1 20 1\n") << false << QMargins();
        QTest::newRow("a field too many") << QByteArray("xcb/-/96dpi/border2 1 20 1 5 5\n") << false << QMargins();
        QTest::newRow("not a number") << QByteArray("xcb/-/96dpi/border2 1 20 1 5px\n") << false << QMargins();
        QTest::newRow("negative") << QByteArray("xcb/-/96dpi/border2 -1 20 1 5\n") << false << QMargins();
        QTest::newRow("wider than any frame") << QByteArray("xcb/-/96dpi/border2 1 20 1 5000\n") << false << QMargins();
        // The number has 20 digits; reading it has to fail, not wrap round to some margin that
        // looks valid.
        QTest::newRow("beyond int") << QByteArray("xcb/-/96dpi/border2 1 99999999999999999999 1 5\n") << false
                                    << QMargins();
        // With a Windows line end the last field is "5\r", which is not a number.
        QTest::newRow("a carriage return") << QByteArray("xcb/-/96dpi/border2 1 20 1 5\r\n") << false << QMargins();
        // The last line is well formed, but the 64 KiB in front of it make the file too large to
        // be read as a frame memory.
        QTest::newRow("too large to be ours") << QByteArray(64 * 1024, '#') + "\nxcb/-/96dpi/border2 1 20 1 5\n"
                                              << false << QMargins();
    }

    void findsTheRememberedFrame()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, found);
        QFETCH(QMargins, frame);
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("window-frames"));
        if (!file.isNull())
            WriteFile(fileName, file);
        const std::optional<QMargins> remembered = Vcl::TFrameMemory(fileName).Find(OwnKey);
        QCOMPARE(remembered.has_value(), found);
        QCOMPARE(remembered.value_or(QMargins()), frame);
    }

    void remembersAFrameForTheNextStart()
    {
        QTemporaryDir folder;
        // The folder cardbox does not exist yet, so the first Remember has to create it.
        const QString fileName = folder.filePath(QStringLiteral("cardbox/window-frames"));
        const std::string kde = "xcb/KDE/96dpi/border2";
        // An empty string means success; otherwise the result is the reason for the failure.
        QCOMPARE(Vcl::TFrameMemory(fileName).Remember(kde, QMargins(4, 30, 4, 4)), std::string());
        {
            Vcl::TFrameMemory memory(fileName);
            QCOMPARE(memory.Remember(OwnKey, QMargins(1, 20, 1, 5)), std::string());
            // A theme with a taller title bar since.
            QCOMPARE(memory.Remember(OwnKey, QMargins(1, 37, 1, 5)), std::string());
        }
        // A new object on the same file stands for the next start: what it finds has to come from
        // the disk and not from the memory of the object above.
        Vcl::TFrameMemory nextStart(fileName);
        QCOMPARE(nextStart.Find(OwnKey), std::optional(QMargins(1, 37, 1, 5)));
        QCOMPARE(nextStart.Find(kde), std::optional(QMargins(4, 30, 4, 4)));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The second Remember replaced the line of its own key instead of adding one, and the
        // other desktop's line was kept as it was.
        QCOMPARE(file.readAll(), QByteArray("xcb/KDE/96dpi/border2 4 30 4 4\nxcb/-/96dpi/border2 1 37 1 5\n"));
    }

    void saysWhyAFrameCannotBeRemembered()
    {
        QTemporaryDir folder;
        const QString notAFolder = folder.filePath(QStringLiteral("cardbox"));
        // An ordinary file takes the name the folder needs, so creating the folder fails even for
        // a user who may write anywhere.
        WriteFile(notAFolder, "a file where the folder should be");
        const std::string failure =
            Vcl::TFrameMemory(notAFolder + QStringLiteral("/window-frames")).Remember(OwnKey, QMargins(1, 20, 1, 5));
        QCOMPARE(failure, "cannot create the folder " + notAFolder.toStdString());
    }

    // What the desktop calls itself becomes one word of the key, so that it
    // cannot start a line of its own in the file.
    void keysAFrameByPlatformDesktopResolutionAndBorder()
    {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        // The second line of this value is a complete entry for OwnKey; written out unchanged, it
        // would be found as a frame with no margins.
        qputenv("XDG_CURRENT_DESKTOP", "GNOME Classic\nxcb/-/96dpi/border2 0 0 0 0");
        const std::string key = Vcl::FrameKey(bsSingle, 144);
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the made-up desktop to whatever runs later.
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        // Spaces and the line break turn into underscores while slashes stay. The first part is
        // Qt's platform name, so the test expects to run on the offscreen platform.
        QCOMPARE(key, std::string("offscreen/GNOME_Classic_xcb/-/96dpi/border2_0_0_0_0/144dpi/border1"));
    }
};

// Supplies main with a QApplication, which the widgets need. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
