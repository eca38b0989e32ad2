// The key path: which Characters each key event delivers to OnKeyPress, in
// what order relative to the widget, and what handlers can do to them.

#include "TestSupport.h"
#include "vcl/qt/Text.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRasterWindow>
#include <QTest>

namespace {

// Edit1 comes first in the tab order, so it has the focus once the form is active. Memo1 has no
// OnKeyPress, so what is typed there shows up in neither record unless key preview is on.
const char *const EditForm = R"(object Form1: TTestForm
  Width = 300
  Height = 200
  OnKeyPress = FormKeyPress
  object Edit1: TEdit
    Left = 8
    Top = 8
    TabOrder = 0
    Text = ''
    OnKeyPress = Edit1KeyPress
  end
  object Memo1: TMemo
    Left = 8
    Top = 40
    TabOrder = 1
  end
end
)";

// A label takes no focus, which leaves the form's own widget as the one place for keys to go.
const char *const BareForm = R"(object Form1: TTestForm
  Width = 300
  Height = 200
  OnKeyPress = FormKeyPress
  object Label1: TLabel
    Caption = 'no input box'
  end
end
)";

// A form with an edit box and a memo whose handlers record what they see.
struct TKeyFixture
{
    // The handlers capture this, so a fixture must stay where it was built for as long as its form
    // lives.
    explicit TKeyFixture(const char *Description = EditForm)
    {
        Form = BuildForm(Description, [this, Description](TPublisher &p) {
            // This compares addresses, not text: a caller must pass EditForm itself, since a copy
            // of the same description would leave Edit and Memo null.
            if (Description == EditForm) {
                p.Field("Edit1", Edit);
                p.Field("Memo1", Memo);
            }
            p.KeyPressHandler("Edit1KeyPress", [this](TObject *, char &Key) {
                // The character is noted before the hook runs, so EditSaw holds what was delivered
                // even where the hook changes it, zeroes it or throws.
                EditSaw += Key;
                if (OnEditKey)
                    OnEditKey(Key);
            });
            p.KeyPressHandler("FormKeyPress", [this](TObject *, char &Key) {
                FormSaw += Key;
                if (OnFormKey)
                    OnFormKey(Key);
            });
        });
    }

    // Gives the Qt widget, whose text() shows only what the box has taken so far. Edit->GetText()
    // would first make it take the characters still waiting, and so hide the delay a test wants to
    // see.
    QLineEdit *LineEdit() const { return qobject_cast<QLineEdit *>(Vcl::WidgetOf(Edit)); }

    std::unique_ptr<TTestForm> Form;
    // Both stay null in a fixture made from BareForm.
    TEdit *Edit = nullptr;
    TMemo *Memo = nullptr;
    QByteArray EditSaw;
    QByteArray FormSaw;
    // An empty hook is skipped. The handlers look at the hooks at each key, so a test can set them
    // after the form is built; the reference lets a hook replace the character, or drop it by
    // setting 0.
    std::function<void(char &)> OnEditKey;
    std::function<void(char &)> OnFormKey;
};

} // namespace

class TestKeyPath : public QObject
{
    Q_OBJECT

private slots:
    void translatesKeysAsX11GivesThem_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("characters");

        // Plain ints, because a row's values must have exactly the types its columns were declared
        // with.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << QByteArray("7");
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << QByteArray("a");
        QTest::newRow("shifted letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << QByteArray("A");
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << "\r" << QByteArray("\r");
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QByteArray("\r");
        // M is the 13th letter, so Ctrl+M is character 13, the same "\r" that Enter gives.
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << ctrl << "\r" << QByteArray("\r");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << QByteArray("\b");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << "\x1b" << QByteArray("\x1b");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "\x01" << QByteArray("\x01");
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << "\x16" << QByteArray("\x16");
        // With no text in the event the character has to come from the key itself: Z is the 26th
        // letter, hence 0x1a.
        QTest::newRow("Ctrl+Z without text") << int(Qt::Key_Z) << ctrl << "" << QByteArray("\x1a");
        QTest::newRow("AltGr is not Alt") << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << "@" << QByteArray("@");
        // A handler takes one char at a time, so é calls it twice, with 0xc3 and then 0xa9, the
        // character's UTF-8 bytes.
        QTest::newRow("two-byte character") << int(Qt::Key_Eacute) << none << "é" << QByteArray("\xc3\xa9");
        QTest::newRow("three-byte character") << 0x4e2d << none << "中" << QByteArray("\xe4\xb8\xad");
        // From here on nothing is delivered. Alt+a, Ctrl+Alt+a and Delete do carry text, so having
        // text is not enough to make a key a character.
        QTest::newRow("Alt+a") << int(Qt::Key_A) << alt << "a" << QByteArray();
        QTest::newRow("Ctrl+Alt+a") << int(Qt::Key_A) << (ctrl | alt) << "\x01" << QByteArray();
        QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << QByteArray();
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << "" << QByteArray();
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << QByteArray();
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << QByteArray();
    }

    void translatesKeysAsX11GivesThem()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, characters);
        TKeyFixture fixture;
        ShowAndActivate(*fixture.Form);
        // Without the focus, the rows that expect no characters would pass for the wrong reason.
        QVERIFY(fixture.Edit->Focused());
        PressKey(key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(fixture.EditSaw, characters);
        QCOMPARE(fixture.FormSaw, QByteArray()); // key preview is off
    }

    void tabMovesTheFocusAndDeliversNothing()
    {
        TKeyFixture fixture;
        ShowAndActivate(*fixture.Form);
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QVERIFY(fixture.Memo->Focused());
        TypeText(QStringLiteral("xy")); // typed into the list: nobody's handler sees it
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(fixture.Edit->Focused());
        QCOMPARE(fixture.EditSaw, QByteArray());
        QCOMPARE(fixture.FormSaw, QByteArray());
        // The text did arrive in the memo, so the empty records mean that no handler was called,
        // not that the keys were lost.
        QCOMPARE(fixture.Memo->Lines->Get(0), AnsiString("xy"));
    }

    // A handler reads the box through the library, which takes into it
    // every character that waits, so it sees all the earlier ones.
    void handlerSeesEachCharacterBeforeTheBoxTakesIt()
    {
        TKeyFixture fixture;
        QStringList shownBefore;
        fixture.OnEditKey = [&](char &) { shownBefore << Vcl::ToUnicode(fixture.Edit->GetText()); };
        ShowAndActivate(*fixture.Form);
        TypeText(QStringLiteral("ab"));
        for (int i = 0; i < 3; ++i) { // a reader's burst comes as auto-repeats
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"), true);
            QApplication::sendEvent(Vcl::WidgetOf(fixture.Edit), &repeat);
        }
        QCOMPARE(fixture.EditSaw, QByteArray("abccc"));
        // Each entry lacks the key being handled: at the third c the box shows "abcc", and only
        // the read after it shows "abccc".
        QCOMPARE(shownBefore, QStringList({"", "a", "ab", "abc", "abcc"}));
        QCOMPARE(fixture.Edit->GetText(), AnsiString("abccc"));
    }

    // Key events that come together (a scanner's burst) reach the handler
    // one character at a time, in order, the key preview first, and the
    // box takes them with one change of its text; a key that is not plain
    // text (here Backspace) first has the box take what waits before it.
    void charactersThatComeTogetherAreTakenTogether()
    {
        TKeyFixture fixture;
        fixture.Form->SetKeyPreview(true);
        QByteArray order;
        // Each character is noted behind a letter for who saw it, so 'a' passing the form and then
        // the box adds "fafa" with f for the form, or "faea" as here, with e for the box.
        fixture.OnFormKey = [&](char &Key) { order += 'f', order += Key; };
        fixture.OnEditKey = [&](char &Key) { order += 'e', order += Key; };
        ShowAndActivate(*fixture.Form);
        int changes = 0;
        QObject::connect(fixture.LineEdit(), &QLineEdit::textChanged, [&] { ++changes; });
        // Posted events wait in the queue together, where sent ones would be handled one by one.
        // The queue takes ownership, so each event must come from new.
        const auto post = [&](int Key, Qt::KeyboardModifiers Modifiers, const QString &Text) {
            QCoreApplication::postEvent(Vcl::WidgetOf(fixture.Edit),
                                        new QKeyEvent(QEvent::KeyPress, Key, Modifiers, Text));
        };
        post(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // Shift alone gives no character and must not split the batch: the text still changes only
        // once.
        post(Qt::Key_Shift, Qt::ShiftModifier, QString());
        post(Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
        post(Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
        post(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QCoreApplication::sendPostedEvents(); // the keys
        // The handlers have run by now, but the box is still empty. This must read the widget, as
        // GetText() would make the box take the characters here.
        QCOMPARE(fixture.LineEdit()->text(), QString());
        TurnEventLoop(); // then the box takes them
        QCOMPARE(order, QByteArray("fae"
                                   "afBeBf!e!f1e1"));
        QCOMPARE(fixture.LineEdit()->text(), QStringLiteral("aB!1"));
        QCOMPARE(changes, 1);

        post(Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        // Backspace must find the 2 already in the box: "aB!12" becomes "aB!1", then "aB!13". If
        // it overtook the waiting 2 it would delete the 1 and leave "aB!23".
        post(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        post(Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
        QCoreApplication::sendPostedEvents();
        TurnEventLoop();
        QCOMPARE(fixture.LineEdit()->text(), QStringLiteral("aB!13"));
        QCOMPARE(fixture.EditSaw, QByteArray("aB!12\b3"));
    }

    void handlersCanSwallowOrChangeCharacters()
    {
        TKeyFixture fixture;
        // Of "xaz", x is dropped, a goes in as b and z passes unchanged, which leaves "bz".
        fixture.OnEditKey = [](char &Key) {
            if (Key == 'x')
                Key = 0;
            else if (Key == 'a')
                Key = 'b';
        };
        ShowAndActivate(*fixture.Form);
        TypeText(QStringLiteral("xaz"));
        QCOMPARE(fixture.EditSaw, QByteArray("xaz"));
        QCOMPARE(fixture.Edit->GetText(), AnsiString("bz"));
    }

    void keyPreviewComesFirstAndCanSwallow()
    {
        TKeyFixture fixture;
        fixture.Form->SetKeyPreview(true);
        fixture.OnFormKey = [](char &Key) {
            if (Key == '!')
                Key = 0;
        };
        ShowAndActivate(*fixture.Form);
        TypeText(QStringLiteral("a!b"));
        QCOMPARE(fixture.FormSaw, QByteArray("a!b"));
        // A character the form sets to 0 is never offered to the box's handler, so '!' is missing
        // here and not only from the text.
        QCOMPARE(fixture.EditSaw, QByteArray("ab"));
        QCOMPARE(fixture.Edit->GetText(), AnsiString("ab"));
    }

    void inputMethodCommitsAreCharactersToo()
    {
        TKeyFixture fixture;
        ShowAndActivate(*fixture.Form);
        // A commit carries text without any key event, yet its bytes must reach the handler just
        // as typed ones do, here six for two characters.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(Vcl::WidgetOf(fixture.Edit), &commit);
        QCOMPARE(fixture.EditSaw, QByteArray("中文"));
        QCOMPARE(fixture.LineEdit()->text(), QStringLiteral("中文"));
    }

    void formWithoutInputBoxGetsTheKeysItself()
    {
        TKeyFixture fixture(BareForm);
        ShowAndActivate(*fixture.Form);
        QCOMPARE(QApplication::focusWidget(), Vcl::WidgetOf(fixture.Form));
        TypeText(QStringLiteral("12"));
        // Neither Tab nor Alt+A adds to the record, even though both events carry text and there
        // is no other control to move to.
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        PressKey(Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
        PressEnter();
        QCOMPARE(fixture.FormSaw, QByteArray("12\r"));

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(Vcl::WidgetOf(fixture.Form), &commit);
        QCOMPARE(fixture.FormSaw, QByteArray("12\r\xc3\xa9"));
    }

    void keysTheBoxPassesUpDoNotReachTheForm()
    {
        TKeyFixture fixture;
        ShowAndActivate(*fixture.Form);
        PressEnter(); // a single-line box leaves Enter to its window
        QCOMPARE(fixture.EditSaw, QByteArray("\r"));
        // A form's widget can take keys itself, as it does without an input box, so the Enter
        // passed up to it could otherwise be counted a second time, for the form.
        QCOMPARE(fixture.FormSaw, QByteArray());
    }

    // fcitx5's frontend shows its candidate window, and the name of the
    // input method it switched to, as a popup window of its own, which
    // takes no key; Qt 6.8 sends every key to an open popup. A key that
    // reaches such a window, from Qt or sent to it, is the focused box's.
    void keysForAnInputMethodsPopupReachTheFocusedBox()
    {
        TKeyFixture fixture;
        ShowAndActivate(*fixture.Form);
        QRasterWindow popup;
        popup.setFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        popup.setTransientParent(Vcl::WidgetOf(fixture.Form)->windowHandle());
        popup.resize(26, 28);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        // The form is activated again, so that the box has the focus while the popup is still
        // open.
        ShowAndActivate(*fixture.Form);

        QKeyEvent press(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
        // The 4 is handed straight to the popup, while the 5 enters through the form's window and
        // is left to Qt to route. Both must end in the box, in that order.
        QApplication::sendEvent(&popup, &press);
        QTest::keyClick(Vcl::WidgetOf(fixture.Form)->windowHandle(), Qt::Key_5, Qt::NoModifier);
        QCOMPARE(fixture.EditSaw, QByteArray("45"));
        QCOMPARE(fixture.Edit->GetText(), AnsiString("45"));
    }

    void failingHandlerIsReportedAndTheProgramGoesOn()
    {
        TKeyFixture fixture;
        fixture.OnEditKey = [](char &Key) {
            if (Key == 'x')
                throw Exception("Disk full");
        };
        TBoxWatcher boxes;
        ShowAndActivate(*fixture.Form);
        TypeText(QStringLiteral("axb"));
        QCOMPARE(boxes.Count(), 1);
        // The message was thrown as "Disk full"; the full stop is added in the report.
        QVERIFY(boxes.Copied[0].contains(QStringLiteral("\r\nDisk full.\r\n")));
        // The b after the failure is still handled, and x is here because it was noted before the
        // hook threw.
        QCOMPARE(fixture.EditSaw, QByteArray("axb"));
        QCOMPARE(fixture.Edit->GetText(), AnsiString("ab")); // the failed character is not taken
    }
};

QTEST_MAIN(TestKeyPath)
#include "tst_keypath.moc"
