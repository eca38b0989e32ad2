// cardbox: its window as described, and the road of an entry from the keys
// typed into the ID box to the message and the numbered input list.

#include "TestKeyPressed.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <climits>

namespace {

// Drives the cardbox form with simulated keys and compares what its widgets show with the globals
// PendingEntry and EntryCount. A test gets a fresh form from init(), types into it, and then reads
// the message from a TBoxWatcher, the numbered lines from Memo1 and the remaining state from the
// globals. The watcher has to exist before the Enter that completes an entry, because the message
// opens and closes within that key press. Slots ending in _data fill the table from which Qt Test
// runs the slot of the same name, once per row.
QString Shown(const AnsiString &Text)
{
    // The length is passed so that a NUL character inside the text does not cut it short.
    return QString::fromUtf8(Text.c_str(), qsizetype(Text.Length()));
}

// What the box shows once the events that came in are handled: it takes
// characters that come together in one go, after them.
QString LineEditText(TEdit *Edit)
{
    TurnEventLoop();
    return qobject_cast<QLineEdit *>(Vcl::WidgetOf(Edit))->text();
}

} // namespace

class TestCardbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

private slots:
    void init()
    {
        // Both globals outlive the form: without this, characters or a count left by one test
        // would lead into the next one's first entry.
        PendingEntry = "";
        EntryCount = 0;
        FForm = OpenProgramForm("cardbox", Form1);
    }

    void cleanup()
    {
        FForm.reset();
        // The global must not go on pointing to the form just destroyed.
        Form1 = nullptr;
    }

    // A size of -1 by -1 marks a label that is sized to its text, so its width depends on the font
    // and only its position is compared.
    void windowIsAsDescribed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(256, 16, 233, 13) << "键盘响应接收卡号输入演示程序";
        QTest::newRow("Label2") << "Label2" << QRect(160, 72, 425, 13)
                                << "刷卡或手动在键盘任意字符或数字敲击10位或若干位后以回车键结束";
        QTest::newRow("Label3") << "Label3" << QRect(184, 104, 308, 13) << "如果读卡器输出卡号后会自动加回车键结束";
        QTest::newRow("Label4") << "Label4" << QRect(8, 16, 241, 13) << "Read the card and the UID will show here";
        QTest::newRow("Label5") << "Label5" << QRect(8, 40, -1, -1)
                                << "The UID will input by emulating keyboard input and end with Enter key.";
        QTest::newRow("Label6") << "Label6" << QRect(184, 120, 305, 13) << "没有回车键的情况请自己在结尾按回车键";
        QTest::newRow("Label7") << "Label7" << QRect(24, 192, 201, 13) << "卡盒开源项目组开发";
        QTest::newRow("Label8") << "Label8" << QRect(264, 168, 257, 25) << "Copyright (C) 2026 The Cardbox Project";
        QTest::newRow("Label9") << "Label9" << QRect(264, 192, -1, -1) << "The Cardbox Project";
        QTest::newRow("Label10") << "Label10" << QRect(264, 216, -1, -1)
                                 << "More RFID/NFC products: www.cardbox.example";
        QTest::newRow("Edit_Input_ID") << "Edit_Input_ID" << QRect(48, 64, 97, 21) << "ID input box";
        // The text ends in a line break, which the widget holds as an empty last paragraph. Lines
        // does not count it: the list opens with a Count() of 1.
        QTest::newRow("Memo1") << "Memo1" << QRect(0, 240, 513, 113) << "Input List 输入列表\n";
    }

    void windowIsAsDescribed()
    {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        auto *control = dynamic_cast<TControl *>(FForm->FindComponent(AnsiString(name.toStdString())));
        // Ends the test when the name is unknown or names something that is no TControl, before
        // the null pointer is used.
        QVERIFY(control);
        const QRect actual = Vcl::WidgetOf(control)->geometry();
        QCOMPARE(actual.topLeft(), bounds.topLeft());
        if (bounds.width() >= 0) // labels sized to their text keep only their place
            QCOMPARE(actual.size(), bounds.size());
        QWidget *widget = Vcl::WidgetOf(control);
        // Each widget class gives its text through another method. The last branch takes whatever
        // is left for a memo, so a row for a new kind of control needs a branch of its own.
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(edit->text(), text);
        else
            QCOMPARE(qobject_cast<QPlainTextEdit *>(widget)->toPlainText(), text);
    }

    void formSettings()
    {
        QCOMPARE(Vcl::WidgetOf(FForm)->windowTitle(), FormCaption(QStringLiteral("cardbox")));
        // The description gives the outer size, so this compares the frame's rectangle, not the
        // client area's.
        QCOMPARE(Vcl::WidgetOf(FForm)->frameGeometry(), QRect(517, 184, 599, 387));
        // With key preview off, the form does not see the keys meant for its controls, so what is
        // typed in the list cannot reach a handler by way of the form.
        QVERIFY(!FForm->GetKeyPreview());
        QCOMPARE(FForm->Edit_Input_ID->GetImeName(), FForm->Memo1->GetImeName());
        QCOMPARE(FForm->Edit_Input_ID->GetTabOrder(), 0);
        QCOMPARE(FForm->Memo1->GetTabOrder(), 1);
    }

    void opensReadyForTheFirstCard()
    {
        auto *edit = qobject_cast<QLineEdit *>(Vcl::WidgetOf(FForm->Edit_Input_ID));
        QVERIFY(FForm->Edit_Input_ID->Focused());
        // The placeholder is selected on opening, so the first character replaces it: the box then
        // holds "7", not "ID input box7".
        QCOMPARE(edit->selectedText(), QStringLiteral("ID input box"));
        QCOMPARE(FForm->Memo1->Lines->Count(), 1);
        TypeText(QStringLiteral("7"));
        QCOMPARE(LineEditText(FForm->Edit_Input_ID), QStringLiteral("7"));
        // The entry is gathered from the keys and not read from the box, so the placeholder is no
        // part of it.
        QCOMPARE(PendingEntry, AnsiString("7"));
    }

    void entryIsShownThenLogged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("Enter alone") << QString();
        QTest::newRow("ten digits") << QStringLiteral("0123456789");
        QTest::newRow("hexadecimal") << QStringLiteral("04A1B2C3D4E5F6");
        QTest::newRow("other characters") << QStringLiteral("!@#$%^&*() ~");
        QTest::newRow("long entry") << QStringLiteral("1234567890").repeated(100);
    }

    // Enter's own character belongs to the entry. "0123456789" gives the message "UID:
    // 0123456789\r" and the line "1#: 0123456789\r"; Enter alone gives "1#: \r".
    void entryIsShownThenLogged()
    {
        QFETCH(QString, typed);
        TBoxWatcher boxes;
        TypeText(typed);
        PressEnter();
        const QString entry = typed + QLatin1Char('\r');
        QCOMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: ") + entry)));
        QCOMPARE(FForm->Memo1->Lines->Count(), 2);
        QCOMPARE(Shown(FForm->Memo1->Lines->Get(1)), QStringLiteral("1#: ") + entry);
        QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString());
        QCOMPARE(PendingEntry, AnsiString());
        QCOMPARE(EntryCount, 1);
    }

    void stepsHappenInOrder()
    {
        TBoxWatcher boxes;
        // Runs inside PressEnter() below. A comparison that fails in here leaves only the lambda,
        // but still marks the test as failed.
        boxes.OnShown = [&](QWidget *) {
            // While the message is open: the box shows the whole entry, the
            // count has risen, and the list has no new line yet.
            QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString("741\r"));
            // The control's text keeps the plain \r, while the widget holds a private use
            // character in its place, whose low byte is the same 0x0D.
            QCOMPARE(LineEditText(FForm->Edit_Input_ID), QStringLiteral("741\uF70D"));
            QCOMPARE(EntryCount, 1);
            QCOMPARE(FForm->Memo1->Lines->Count(), 1);
            QCOMPARE(PendingEntry, AnsiString("741\r"));
        };
        TypeText(QStringLiteral("741"));
        PressEnter();
        // Also proves that the checks in the lambda ran at all.
        QCOMPARE(boxes.Count(), 1);
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 741\r"));
        QCOMPARE(PendingEntry, AnsiString());
    }

    void entriesAreNumberedFromOne()
    {
        TBoxWatcher boxes;
        for (int i = 1; i <= 5; ++i) {
            TypeText(QString::number(i * 11));
            PressEnter();
        }
        QCOMPARE(boxes.Count(), 5);
        QCOMPARE(FForm->Memo1->Lines->Count(), 6);
        QCOMPARE(FForm->Memo1->Lines->Get(5), AnsiString("5#: 55\r"));
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 11\r"));
    }

    void countStopsAtItsLargestValue()
    {
        // One more increment would overflow a signed int, which is undefined, so the count has to
        // stay where it is. The entry is still logged, under that same number.
        EntryCount = INT_MAX;
        TBoxWatcher boxes;
        PressEnter();
        QCOMPARE(EntryCount, INT_MAX);
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("2147483647#: \r"));
    }

    // Backspace edits the box but adds its character to the entry. After 1, 2, Backspace, 3 the
    // box shows "13", while the message and the list get "12\b3\r".
    void backspaceIsPartOfTheEntry()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("12"));
        PressKey(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        TypeText(QStringLiteral("3"));
        QCOMPARE(LineEditText(FForm->Edit_Input_ID), QStringLiteral("13"));
        PressEnter();
        QCOMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: 12\b3\r"))));
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 12\b3\r"));
    }

    // An entry is completed by the character 13, not by a particular key, and Ctrl+M produces the
    // same character.
    void ctrlMCompletesLikeEnter()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("42"));
        PressKey(Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r"));
        QCOMPARE(boxes.Count(), 1);
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 42\r"));
    }

    // Pasting changes the box without a key press for each character, so the entry gains only the
    // \x16 of Ctrl+V itself. On Enter the box is overwritten with the entry, and "PASTED"
    // disappears from it.
    void pastedTextNeverEntersTheEntry()
    {
        TBoxWatcher boxes;
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        TypeText(QStringLiteral("12"));
        PressKey(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QCOMPARE(LineEditText(FForm->Edit_Input_ID), QStringLiteral("12PASTED"));
        boxes.OnShown = [&](QWidget *) { QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString("12\x16\r")); };
        PressEnter();
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 12\x16\r"));
    }

    void charactersTypedInTheListDoNotReachTheHandler()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("1"));
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QVERIFY(FForm->Memo1->Focused());
        TypeText(QStringLiteral("99"));
        PressEnter(); // a line break in the list, not an entry
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        // Neither the Tab keys nor anything typed in the list was added, and the Enter there did
        // not complete the entry.
        QCOMPARE(PendingEntry, AnsiString("1"));
        PressEnter();
        QCOMPARE(boxes.Count(), 1);
        // Typing in the list has changed its lines, so the entry is looked up as the last one, not
        // at a fixed index.
        QCOMPARE(FForm->Memo1->Lines->Get(FForm->Memo1->Lines->Count() - 1), AnsiString("1#: 1\r"));
    }

    void secondCardWhileTheMessageIsOpenIsLost()
    {
        TBoxWatcher boxes;
        boxes.OnShown = [](QWidget *) {
            TypeText(QStringLiteral("5555"));
            PressEnter(); // only closes the message
        };
        TypeText(QStringLiteral("741"));
        PressEnter();
        QCOMPARE(boxes.Count(), 1); // the second card's Enter only closed the first message
        QCOMPARE(FForm->Memo1->Lines->Count(), 2);
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: 741\r"));
        // The second card's digits are not carried over into the next entry either.
        QCOMPARE(PendingEntry, AnsiString());
    }

    // Under Wayland the compositor gives the window the keyboard, and a
    // reader's card right after it, before Qt has made the window active.
    void cardBeforeTheWindowIsActiveReachesTheIdBox_data()
    {
        QTest::addColumn<bool>("asked"); // Qt asks the focus object about shortcuts first
        QTest::newRow("Qt asks about shortcuts first") << true;
        QTest::newRow("the key comes alone") << false;
    }

    void cardBeforeTheWindowIsActiveReachesTheIdBox()
    {
        QFETCH(bool, asked);
        const TShortcutQuestion question = asked ? TShortcutQuestion::Asked : TShortcutQuestion::NotAsked;
        // The form from init() is already open, so a new one is created and shown by hand, and
        // gets its keys before the event loop can make it active.
        FForm.reset();
        std::unique_ptr<TForm1> form(CreateFormFromDescription<TForm1>(nullptr));
        Form1 = form.get();
        form->Show();
        QWidget *window = Vcl::WidgetOf(form.get());
        QVERIFY(!window->isActiveWindow());
        TBoxWatcher boxes;
        // The card is sent in two parts because its Enter empties the box: the replaced
        // placeholder can only be checked before that.
        SendKeysTo(window, QStringLiteral("74"), question);
        QCOMPARE(LineEditText(form->Edit_Input_ID), QStringLiteral("74")); // it replaced the placeholder
        SendKeysTo(window, QStringLiteral("1\r"), question);
        QCOMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: 741\r"))));
        QCOMPARE(form->Memo1->Lines->Get(1), AnsiString("1#: 741\r"));
        // Hands the form to cleanup(), which destroys it before it clears Form1.
        FForm = std::move(form);
    }

    // What leaves the ID box and the list leaves once, with the standard
    // control pictures: a Wayland compositor refuses a second clipboard
    // change for the same key, and clears the clipboard.
    void copiesOnceWithTheStandardPictures_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("copied");
        // The clipboard gets Unicode's own control pictures, U+241B for escape and U+240D for
        // return, not the private use characters the widget holds.
        QTest::newRow("the ID box") << false << QStringLiteral("12\u241B3");
        QTest::newRow("the list") << true << QStringLiteral("Input List 输入列表\n1#: 7\u240D\n");
    }

    void copiesOnceWithTheStandardPictures()
    {
        QFETCH(bool, list);
        QFETCH(QString, copied);
        if (list) {
            FForm->Memo1->Lines->Add("1#: 7\r");
            FForm->Memo1->SetFocus();
            qobject_cast<QPlainTextEdit *>(Vcl::WidgetOf(FForm->Memo1))->selectAll();
        } else {
            // The literal is split because a hexadecimal escape takes in every hexadecimal digit
            // after it: "\x1b3" would be read as one character.
            FForm->Edit_Input_ID->Text = "12\x1b"
                                         "3";
            qobject_cast<QLineEdit *>(Vcl::WidgetOf(FForm->Edit_Input_ID))->selectAll();
        }
        // Created after the text is set and selected, so that it counts only the changes made by
        // Ctrl+C.
        QSignalSpy changes(QApplication::clipboard(), &QClipboard::dataChanged);
        PressKey(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        // Lets a second change that is merely queued arrive before the count is compared.
        TurnEventLoop();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    void nextEntryStartsInAnEmptyBoxWithoutSelection()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("741"));
        PressEnter();
        // The focus comes back only as events are handled after the message has closed, so the
        // check is retried.
        QTRY_VERIFY(FForm->Edit_Input_ID->Focused());
        QCOMPARE(qobject_cast<QLineEdit *>(Vcl::WidgetOf(FForm->Edit_Input_ID))->selectedText(), QString());
        TypeText(QStringLiteral("8"));
        QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString("8"));
        QCOMPARE(PendingEntry, AnsiString("8"));
    }
};

QTEST_MAIN(TestCardbox)
#include "tst_cardbox.moc"
