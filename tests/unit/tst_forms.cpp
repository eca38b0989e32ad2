// Forms and their controls: focus and AutoSelect, the list's appending,
// scaling to the screen's resolution, and how control characters show.

#include "TestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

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

struct TFormFixture
{
    TFormFixture()
    {
        Form = BuildForm(Description, [this](TPublisher &p) {
            p.Field("Label1", FixedLabel);
            p.Field("Label2", SizedLabel);
            p.Field("Edit1", Edit);
            p.Field("Memo1", Memo);
        });
    }

    QLineEdit *LineEdit() const { return qobject_cast<QLineEdit *>(Edit->Widget()); }
    QPlainTextEdit *PlainText() const { return qobject_cast<QPlainTextEdit *>(Memo->Widget()); }

    std::unique_ptr<TTestForm> Form;
    TLabel *FixedLabel = nullptr;
    TLabel *SizedLabel = nullptr;
    TEdit *Edit = nullptr;
    TMemo *Memo = nullptr;
};

} // namespace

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
        TypeText(QStringLiteral("7"));
        QCOMPARE(f.Edit->GetText(), AnsiString("7"));
    }

    void selectsAllWhenEnteredByKeyboardNotByMouseOrReturn()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QVERIFY(f.Memo->Focused());
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(f.LineEdit()->selectedText(), QStringLiteral("ID input box"));

        f.LineEdit()->deselect();
        TBoxWatcher boxes;
        ShowMessage("hello");
        QTRY_VERIFY(f.Edit->Focused());
        QCOMPARE(f.LineEdit()->selectedText(), QString()); // the focus only came back

        f.Memo->SetFocus();
        QTest::mouseClick(f.Edit->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.Edit->Focused());
        QCOMPARE(f.LineEdit()->selectedText(), QString());
    }

    void listAppendsLinesAtTheEnd()
    {
        TFormFixture f;
        ShowAndActivate(*f.Form);
        QCOMPARE(f.Memo->Lines->Count(), 1);
        QCOMPARE(f.PlainText()->toPlainText(), QStringLiteral("Input List\n"));

        f.Memo->Lines->Add("1#: 741\r");
        QCOMPARE(f.Memo->Lines->Count(), 2);
        QCOMPARE(f.Memo->Lines->Get(1), AnsiString("1#: 741\r"));
        QCOMPARE(f.PlainText()->toPlainText(), QStringLiteral("Input List\n1#: 741\uF70D\n"));
        QCOMPARE(f.PlainText()->textCursor().position(), f.PlainText()->toPlainText().size());

        // Text typed after the last line break goes on a line of its own.
        f.PlainText()->moveCursor(QTextCursor::End);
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
        QCOMPARE(f.FixedLabel->Widget()->size(), QSize(233, 13));
        const QFontMetrics metrics(f.SizedLabel->Widget()->font());
        QCOMPARE(f.SizedLabel->GetWidth(), metrics.horizontalAdvance(QStringLiteral("sized to its text")));
        QCOMPARE(f.SizedLabel->GetHeight(), metrics.height());
    }

    void scalesToAnotherResolution()
    {
        TFormFixture f;
        const int textHeight = 20; // -11 * 144 / 96 is -17: the classic font's 20-pixel strike

        f.Form->ScaleForDpi(144);
        QCOMPARE(f.Form->Font->GetHeight(), -17);
        QCOMPARE(f.Edit->Widget()->geometry(), QRect(MulDiv(48, textHeight, 13), MulDiv(64, textHeight, 13),
                                                     MulDiv(97, textHeight, 13), MulDiv(21, textHeight, 13)));
        QCOMPARE(f.Form->GetWidth(), 400); // the window's outer size stays
        QCOMPARE(f.Form->GetHeight(), 300);
        QCOMPARE(f.SizedLabel->GetHeight(), textHeight);
    }

    void placesTheWindowAtItsDesignedOuterRectangle()
    {
        TFormFixture f;
        f.Form->SetPosition(poDesigned);
        ShowAndActivate(*f.Form);
        QCOMPARE(f.Form->Widget()->frameGeometry(), QRect(40, 30, 400, 300));
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
