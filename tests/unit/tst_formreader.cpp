// Reading text form descriptions: what a good one builds, and what every
// kind of bad one says.

#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Builds forms from text held in memory and checks the resulting controls, their Qt widgets and
// the handlers, then feeds in broken texts and checks the errors. The callback given to BuildForm
// publishes fields and handlers by name, and the reader connects them with the names in the text.
// A failure arrives as an EFormError whose message gives the form's class, usually with a line
// number. The tables of bad texts are run row by row through one slot each, so a new case needs
// only a new row.
const char *const GoodDescription = R"(object Form1: TTestForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'It''s a '#20320#22909' form' +
    ', continued'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = [fsBold, fsItalic]
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  KeyPreview = True
  PixelsPerInch = 96
  TextHeight = 13
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 8
    Top = 16
    Width = 233
    Height = 13
    AutoSize = False
    Caption = '键盘'
    Anchors = [akLeft, akTop]
  end
  object Edit1: TEdit
    Left = 48
    Top = 64
    Width = 97
    Height = 21
    TabOrder = 0
    Text = 'ID input box'
    ImeName = 'x'
    OnKeyPress = Edit1KeyPress
  end
  object Memo1: TMemo
    Left = 0
    Top = 100
    Width = 200
    Height = 50
    Color = $00FFFFFF
    Lines.Strings = (
      'first'
      'sec' + 'ond')
    ScrollBars = ssVertical
    TabOrder = 1
  end
end
)";

// The lines of a description that differ from a minimal good one.
std::string Minimal(const std::string &Inside)
{
    return "object Form1: TTestForm\n" + Inside + "end\n";
}

} // namespace

class TestFormReader : public QObject
{
    Q_OBJECT

private slots:
    void buildsComponentsPropertiesAndWiring()
    {
        // The pointers start as null so that the check after building proves the reader set them.
        TLabel *label = nullptr;
        TEdit *edit = nullptr;
        TMemo *memo = nullptr;
        int created = 0;
        char seen = 0;
        // The callbacks keep references to the locals above. The form is declared after them and
        // so is destroyed before them, which keeps those references valid for as long as a handler
        // can run.
        auto form = BuildForm(GoodDescription, [&](TPublisher &p) {
            p.Field("Label1", label);
            p.Field("Edit1", edit);
            p.Field("Memo1", memo);
            p.KeyPressHandler("Edit1KeyPress", [&](TObject *, char &Key) { seen = Key; });
            p.NotifyHandler("FormCreate", [&](TObject *) { ++created; });
        });
        // A failed check leaves the slot, so the lines below can dereference all three pointers.
        QVERIFY(label && edit && memo);
        QCOMPARE(form->Name(), AnsiString("Form1"));
        // The caption covers three string rules at once: a doubled quote gives one quote,
        // #20320#22909 are decimal character codes for 你好, and a plus sign joins the string on the
        // next line.
        QCOMPARE(Vcl::WidgetOf(form)->windowTitle(), QStringLiteral("It's a 你好 form, continued"));
        QVERIFY(form->GetKeyPreview());
        QVERIFY(form->Font->GetStyle() == TFontStyles({fsBold, fsItalic}));
        // OnCreate has already run by the time BuildForm returns, and exactly once.
        QCOMPARE(created, 1);

        QCOMPARE(qobject_cast<QLabel *>(Vcl::WidgetOf(label))->text(), QStringLiteral("键盘"));
        QCOMPARE(Vcl::WidgetOf(label)->geometry(), QRect(8, 16, 233, 13));
        // The label's widget sits directly in the form's widget, so Left and Top count from the
        // form's corner.
        QCOMPARE(Vcl::WidgetOf(label)->parentWidget(), Vcl::WidgetOf(form));
        QCOMPARE(qobject_cast<QLineEdit *>(Vcl::WidgetOf(edit))->text(), QStringLiteral("ID input box"));
        QCOMPARE(Vcl::WidgetOf(edit)->geometry(), QRect(48, 64, 97, 21));
        QCOMPARE(edit->GetImeName(), AnsiString("x"));
        QCOMPARE(memo->Lines->Count(), 2);
        // The plus sign joins 'sec' and 'ond' into one item, which is why the list holds two lines
        // and not three.
        QCOMPARE(memo->Lines->Get(1), AnsiString("second"));
        QCOMPARE(memo->GetColor(), TColor(0xFFFFFF));
        // ssVertical keeps the bar visible even while two lines leave nothing to scroll.
        QCOMPARE(qobject_cast<QPlainTextEdit *>(Vcl::WidgetOf(memo))->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // The event is called directly, without a key press, so this tests the link from the name
        // in the text to the published handler and nothing else.
        char key = 'q';
        edit->OnKeyPress(edit, key);
        QCOMPARE(seen, 'q');
    }

    void reportsBadDescriptions_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");

        const auto add = [](const char *name, const std::string &text, const char *message) {
            QTest::newRow(name) << QString::fromStdString(text) << QString::fromUtf8(message);
        };
        add("empty", "", "line 1: the description is empty");
        add("no object", "Caption = 'x'\n", "line 1: expected 'object'");
        add("missing end", "object Form1: TTestForm\n  Left = 1\n", "line 3: missing 'end' of Form1 (begun on line 1)");
        add("text after end", Minimal("") + "object", "line 3: text after the final 'end'");
        add("other form class", "object Form1: TOtherForm\nend\n",
            "line 1: the description is of TOtherForm, not of TTestForm");
        add("unknown class", Minimal("  object Button1: TButton\n  end\n"), "line 2: unknown class TButton of Button1");
        add("unknown property", Minimal("  object Label1: TLabel\n    Captoin = 'x'\n  end\n"),
            "line 3: unknown property Captoin of Label1 (TLabel)");
        add("unknown handler", Minimal("  object Edit1: TEdit\n    OnKeyPress = Edit1KeyPres\n  end\n"),
            "line 3: Edit1.OnKeyPress: no published handler named 'Edit1KeyPres'");
        // FormCreate is published by the slot that runs these rows, but as a notify handler. The
        // name is found and only its kind is wrong, unlike in the row above.
        add("handler of the wrong kind", Minimal("  OnKeyPress = FormCreate\n"),
            "line 2: Form1.OnKeyPress: handler 'FormCreate' does not take (TObject *Sender, char &Key)");
        add("string for a number", Minimal("  Left = '10'\n"), "line 2: Form1.Left: expects a number, not a string");
        add("unknown enumeration value", Minimal("  object Memo1: TMemo\n    ScrollBars = ssDiagonal\n  end\n"),
            "line 3: Memo1.ScrollBars: unknown value 'ssDiagonal'; expected one of ssNone, ssHorizontal, "
            "ssVertical, ssBoth");
        add("not a boolean", Minimal("  KeyPreview = Yes\n"), "line 2: Form1.KeyPreview: expects True or False");
        add("unknown set element", Minimal("  Font.Style = [fsBold, fsBlink]\n"),
            "line 2: Form1.Font.Style: unknown value 'fsBlink'");
        add("unterminated string", Minimal("  Caption = 'abc\n"), "line 2: unterminated string");
        add("dangling plus", Minimal("  Caption = 'abc' +\n  Left = 1\n"), "line 3: expected a string after '+'");
        // One more than the largest 32-bit int, so the number itself is refused before any
        // property sees it.
        add("number out of range", Minimal("  Left = 2147483648\n"), "line 2: number out of range");
        add("fraction", Minimal("  Left = 1.5\n"), "line 2: only whole numbers are supported");
        // 55296 is 0xD800, the first surrogate; the 1114112 further down is 0x110000, one past the
        // last Unicode character.
        add("surrogate code", Minimal("  Caption = #55296\n"),
            "line 2: character code 55296 is half of a surrogate pair");
        add("code out of range", Minimal("  Caption = #1114112\n"), "line 2: character code out of range");
        add("binary data", Minimal("  Icon.Data = {\n    0000}\n"), "line 2: binary property data is not supported");
        add("collection", Minimal("  Items = <>\n"), "line 2: collections are not supported");
        add("stray character", Minimal("  Left = 1;\n"), "line 2: unexpected character ';'");
        add("property after a component", Minimal("  object Label1: TLabel\n  end\n  Left = 1\n"),
            "line 4: properties of Form1 must come before its components");
        add("duplicate name", Minimal("  object Label1: TLabel\n  end\n  object Label1: TLabel\n  end\n"),
            "line 4: A component named Label1 already exists");
        add("label holding a component",
            Minimal("  object Label1: TLabel\n    object Label2: TLabel\n    end\n  end\n"),
            "line 3: Label1 (TLabel) cannot hold components");
        // 2147483647 still fits an int, so it is read as a number and only the property's own
        // limits refuse it. The message then names the component and the property.
        add("place out of range", Minimal("  object Label1: TLabel\n    Left = 2147483647\n  end\n"),
            "line 3: Label1.Left: Left 2147483647 is out of range (-32767..32767)");
        add("negative width", Minimal("  object Edit1: TEdit\n    Width = -1\n  end\n"),
            "line 3: Edit1.Width: Width -1 is out of range (0..32767)");
        // The smallest int is accepted as a number although its digits without the sign would be
        // too large; the font's limits then refuse it.
        add("font height out of range", Minimal("  Font.Height = -2147483648\n"),
            "line 2: Form1.Font.Height: Font height -2147483648 is out of range (-1000..1000)");
        add("scaling past the limits", Minimal("  Font.Height = -11\n  PixelsPerInch = 1\n"),
            "line 1: Form1: Font height -1056 is out of range (-1000..1000)");
        add("zero text height", Minimal("  TextHeight = 0\n"),
            "line 2: Form1.TextHeight: TextHeight must be greater than 0, not 0");
        add("inherited form", "inherited Form1: TTestForm\nend\n",
            "line 1: 'inherited' forms are not supported; write 'object'");
        std::string deep = "object Form1: TTestForm\n";
        for (int i = 0; i < 70; ++i)
            deep += "object E" + std::to_string(i) + ": TEdit\n";
        add("nested too deep", deep, "line 65: components nested deeper than 64 levels");
    }

    void reportsBadDescriptions()
    {
        QFETCH(QString, description);
        QFETCH(QString, message);
        try {
            // FormCreate is the only name published here; a row that relies on another handler or
            // field has to expect it to be unknown.
            BuildForm(description.toStdString(),
                      [](TPublisher &p) { p.NotifyHandler("FormCreate", [](TObject *) {}); });
            QFAIL("the description was accepted");
        } catch (const EFormError &error) {
            const QString text = QString::fromUtf8(error.Message.c_str());
            // The start is checked exactly, with the form's class and the source's name; the row's
            // message may stand anywhere after it.
            QVERIFY2(text.startsWith(QStringLiteral("form TTestForm (test.dfm), ")), qPrintable(text));
            QVERIFY2(text.contains(message), qPrintable(text));
        }
    }

    void reportsFieldsThatDoNotResolve_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("message");
        // With no component there is no place in the text to point to, so this message has no line
        // number, while the next row has one.
        QTest::newRow("no such component") << ""
                                           << "the published field Edit1 of TTestForm has no component of that name";
        QTest::newRow("component of another class") << "  object Edit1: TLabel\n  end\n"
                                                    << "line 2: the field Edit1 of TTestForm cannot hold a TLabel";
    }

    void reportsFieldsThatDoNotResolve()
    {
        QFETCH(QString, component);
        QFETCH(QString, message);
        // The pointer's type decides what the field can hold: a TLabel named Edit1 has the right
        // name and is still refused.
        TEdit *edit = nullptr;
        try {
            BuildForm(Minimal(component.toStdString()), [&](TPublisher &p) { p.Field("Edit1", edit); });
            QFAIL("the description was accepted");
        } catch (const EFormError &error) {
            QVERIFY2(QString::fromUtf8(error.Message.c_str()).contains(message), error.Message.c_str());
        }
    }

    void findsCompiledInDescriptionsByClassName()
    {
        // This form is made directly instead of through BuildForm, so no text is handed to it and
        // ReadDescription has to look one up by class name.
        TTestForm form;
        try {
            form.ReadDescription();
            QFAIL("a form without a compiled-in description was built");
        } catch (const EFormError &error) {
            QCOMPARE(QString::fromUtf8(error.Message.c_str()),
                     QStringLiteral("form TTestForm: no form description is compiled in under that name (see "
                                    "vcl_add_form)"));
        }
    }
};

QTEST_MAIN(TestFormReader)
#include "tst_formreader.moc"
