// cardwatch: its window as described, and entries gathered by the form
// itself, with no input box, from the keys typed while it is active.

#include "TestKeyPressed.h"
#include "TestSupport.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

// Checks cardwatch, whose form has no input box: the form itself holds the focus, and its typed
// characters gather in the global PendingEntry until a return completes them. A test starts from a
// fresh form and an empty entry, sends keys or an input method commit, and then compares
// PendingEntry or the messages a TBoxWatcher has recorded. With no list and no count here, those
// two are the only traces an entry leaves. The watcher has to be created before the Enter that
// opens the message.
class TestCardwatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

    // The full copied text expected for a message about Entry, which must include its closing \r.
    static QString Message(const QString &Entry)
    {
        return BoxText(QStringLiteral("cardwatch"), QStringLiteral("Input: ") + Entry);
    }

private slots:
    void init()
    {
        // A global that outlives the form: characters left by a test that typed no Enter would
        // otherwise lead the next test's entry.
        PendingEntry = "";
        FForm = OpenProgramForm("cardwatch", Form1);
    }

    void cleanup()
    {
        FForm.reset();
        Form1 = nullptr;
    }

    // A size of -1 by -1 stands for a label sized to its text. The rows are in the order of
    // creation, in which Label4 comes before Label3.
    void windowIsAsDescribed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(176, 40, 273, 13) << "后台键盘响应接收卡号输入演示程序";
        QTest::newRow("Label2")
            << "Label2" << QRect(48, 120, 521, 13)
            << "或者手动在键盘任意字符或数字敲击若干位后会以回车键结束，您将会看到刚才输入的全部字符";
        QTest::newRow("Label4") << "Label4" << QRect(136, 192, 334, 13)
                                << "The UID will input by emulating keyboard and end with Enter key.";
        QTest::newRow("Label3") << "Label3" << QRect(136, 96, 377, 13)
                                << "接上模拟键盘读卡器TZ52K后，刷卡，您将看到数据弹出";
        QTest::newRow("Label5") << "Label5" << QRect(112, 72, -1, -1)
                                << "本程序用于演示在没有输入框的情况下，从后台接收模拟键盘输入卡号的方式";
        QTest::newRow("Label6") << "Label6" << QRect(136, 216, -1, -1)
                                << "Also you can try to strike any digits or chars and end with Enter key";
        QTest::newRow("Label7") << "Label7" << QRect(128, 160, -1, -1)
                                << "Connect the reader and read the card then you will see a message of the data.";
        QTest::newRow("Label8") << "Label8" << QRect(152, 256, -1, -1)
                                << "More RFID/NFC products please go to: www.cardbox.example";
    }

    void windowIsAsDescribed()
    {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        auto *label = dynamic_cast<TLabel *>(FForm->FindComponent(AnsiString(name.toStdString())));
        QVERIFY(label);
        QCOMPARE(Vcl::WidgetOf(label)->pos(), bounds.topLeft());
        if (bounds.width() >= 0) // labels sized to their text keep only their place
            QCOMPARE(Vcl::WidgetOf(label)->size(), bounds.size());
        QCOMPARE(qobject_cast<QLabel *>(Vcl::WidgetOf(label))->text(), text);
    }

    void formSettings()
    {
        QCOMPARE(Vcl::WidgetOf(FForm)->windowTitle(), FormCaption(QStringLiteral("cardwatch")));
        QCOMPARE(Vcl::WidgetOf(FForm)->frameGeometry(), QRect(395, 134, 604, 321));
        QVERIFY(!FForm->GetKeyPreview());
        // The eight labels are all the form owns, so no control is there to take the keys.
        QCOMPARE(FForm->ComponentCount(), 8);
        QCOMPARE(FForm->Components(2), FForm->Label4); // created before Label3
        QCOMPARE(FForm->Components(3), FForm->Label3);
        // Keys go to the focus widget, so the form must hold the focus itself for its handler to
        // get them.
        QCOMPARE(QApplication::focusWidget(), Vcl::WidgetOf(FForm));
    }

    void entryIsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("Enter alone") << QString();
        QTest::newRow("ten digits") << QStringLiteral("0123456789");
        QTest::newRow("any characters") << QStringLiteral("aZ!@#$%^&*() ~");
        QTest::newRow("long entry") << QStringLiteral("0123456789ABCDEF").repeated(200);
    }

    // The return is gathered before the message is shown, so Enter alone still gives a message,
    // "Input: \r". The longest row is 16 * 200 = 3200 characters.
    void entryIsShown()
    {
        QFETCH(QString, typed);
        TBoxWatcher boxes;
        TypeText(typed);
        PressEnter();
        QCOMPARE(boxes.Copied, QStringList(Message(typed + QLatin1Char('\r'))));
        QCOMPARE(PendingEntry, AnsiString());
    }

    void entryIsEmptiedOnlyAfterTheMessageCloses()
    {
        TBoxWatcher boxes;
        // Runs while the message is open. Emptying the entry comes last, so the whole text with
        // its \r is still there.
        boxes.OnShown = [](QWidget *) { QCOMPARE(PendingEntry, AnsiString("741\r")); };
        TypeText(QStringLiteral("741"));
        PressEnter();
        QCOMPARE(boxes.Count(), 1);
        QCOMPARE(PendingEntry, AnsiString());
    }

    // Nothing is edited or filtered: Backspace adds \b instead of removing the 2, and Escape and
    // Ctrl+A add their characters too. The message gets all six characters, "12\b\x1b\x01\r".
    void controlCharactersAreGathered()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("12"));
        PressKey(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        PressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        PressKey(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        PressKey(Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r")); // completes like Enter
        QCOMPARE(boxes.Copied, QStringList(Message(QStringLiteral("12\b\x1b\x01\r"))));
    }

    // The Tab and Alt rows do carry a text, so an empty text is not what keeps a key out of the
    // entry. Alt+Enter must not complete it either, although its text is \r.
    void keysWithoutCharactersAreNotGathered_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "\t";
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "";
        QTest::newRow("arrow") << int(Qt::Key_Down) << 0 << "";
        QTest::newRow("function key") << int(Qt::Key_F5) << 0 << "";
        QTest::newRow("Alt+letter") << int(Qt::Key_X) << int(Qt::AltModifier) << "x";
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << "\r";
    }

    // The key is pressed between a 1 and a 2. "12" then shows both that it added nothing and that
    // it did not complete the entry, which would have left only "2".
    void keysWithoutCharactersAreNotGathered()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        TypeText(QStringLiteral("1"));
        PressKey(key, Qt::KeyboardModifiers(modifiers), text);
        TypeText(QStringLiteral("2"));
        QCOMPARE(PendingEntry, AnsiString("12"));
        // Tab and the arrow must not move the focus off the form either, or the next characters
        // would miss it.
        QCOMPARE(QApplication::focusWidget(), Vcl::WidgetOf(FForm));
    }

    void nextEntryIsGatheredAfterTheMessageCloses()
    {
        TBoxWatcher boxes;
        TypeText(QStringLiteral("1"));
        PressEnter();
        // The form regains the focus only as events are handled after the message has closed, so
        // this waits for it before the next entry is typed.
        QTRY_COMPARE(QApplication::focusWidget(), Vcl::WidgetOf(FForm));
        TypeText(QStringLiteral("2"));
        PressEnter();
        // The second message holds "2\r" alone: nothing of the first entry is left in front of it.
        QCOMPARE(boxes.Copied, QStringList({Message(QStringLiteral("1\r")), Message(QStringLiteral("2\r"))}));
    }

    // After a message closes under Wayland, the compositor gives the window
    // the keyboard and the next card before Qt has made it active again:
    // the window is its own focus widget, but not Qt's active one yet.
    void cardBeforeTheWindowIsActiveAgainIsGathered()
    {
        // Another window takes the activation away, which leaves the form in the state that
        // follows a closed message.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QWidget *window = Vcl::WidgetOf(FForm);
        // A window remembers its own focus widget while it is inactive; here that is the form
        // itself, and the keys sent below depend on it.
        QCOMPARE(window->focusWidget(), window);
        TBoxWatcher boxes;
        SendKeysTo(window, QStringLiteral("42\r"));
        QCOMPARE(boxes.Copied, QStringList(Message(QStringLiteral("42\r"))));
    }

    // The entry holds bytes, not whole characters: the one character committed here arrives as the
    // three bytes of its UTF-8 form, so this expects a UTF-8 code page.
    void inputMethodCommitsArriveAsTheirBytes()
    {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("卡"));
        QApplication::sendEvent(Vcl::WidgetOf(FForm), &commit);
        QCOMPARE(PendingEntry, AnsiString("\xe5\x8d\xa1"));
    }
};

QTEST_MAIN(TestCardwatch)
#include "tst_cardwatch.moc"
