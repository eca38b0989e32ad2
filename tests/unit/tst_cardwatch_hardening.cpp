// cardwatch under strain: a huge entry, a long run of random keys, and a
// failure while the message is being shown.

#include "SoakKeys.h"
#include "TestKeyPressed.h"
#include "TestSupport.h"

#include <QInputMethodEvent>
#include <QScreen>
#include <QTest>

// Every test starts from an empty PendingEntry and a new form, then checks that global against
// what should have been gathered and the message boxes against what should have been shown. The
// random run keeps its own model of the entry beside the program's, while the failure test swaps
// the message handler for one that throws.
class TestCardwatchHardening : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

private slots:
    void init()
    {
        PendingEntry = "";
        FForm = OpenProgramForm("cardwatch", Form1);
    }

    void cleanup()
    {
        FForm.reset();
        Form1 = nullptr;
    }

    void millionCharacterEntryIsShown()
    {
        // Ten digits repeated 100000 times make the 1000000 characters checked below, delivered by
        // a single commit instead of a million key events.
        const QString digits = QStringLiteral("0123456789").repeated(100000);
        QInputMethodEvent commit;
        commit.setCommitString(digits);
        QApplication::sendEvent(Vcl::WidgetOf(FForm), &commit);
        QCOMPARE(PendingEntry.Length(), std::size_t(1000000));

        TBoxWatcher boxes;
        PressEnter();
        QCOMPARE(boxes.Count(), 1);
        QVERIFY(boxes.Copied[0] ==
                BoxText(QStringLiteral("cardwatch"), QStringLiteral("Input: ") + digits + QLatin1Char('\r')));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The box has to stay within the screen however long its text is.
        QVERIFY(boxes.Sizes[0].width() <= screen.width() && boxes.Sizes[0].height() <= screen.height());
        QCOMPARE(PendingEntry, AnsiString());
    }

    void randomKeysKeepTheBooks()
    {
        TSoakKeys keys(20261217);
        TBoxWatcher boxes(TBoxWatcher::CloseOnly);
        // What PendingEntry should hold after each key. A key may add no characters, and a
        // carriage return counts an entry and starts again from empty.
        std::string gathered;
        int entries = 0;
        for (int i = 0; i < 100000; ++i) {
            const TSoakKey key = keys.Next();
            PressKey(key.Key, key.Modifiers, key.Text);
            for (const char c : key.Characters) {
                gathered += c;
                if (c == '\r') {
                    ++entries;
                    gathered.clear();
                }
            }
            QCOMPARE(PendingEntry, AnsiString(gathered));
            QCOMPARE(boxes.Count(), entries);
        }
        // Guards against a run that hardly ever completes an entry and so proves little.
        QVERIFY(entries > 1000);
        QCOMPARE(QApplication::focusWidget(), Vcl::WidgetOf(FForm));
    }

    void failureWhileShowingTheMessageKeepsTheEntry()
    {
        const TShowMessageHandler previous =
            SetShowMessageHandler([](const AnsiString &) { throw Exception("Out of system resources"); });
        TBoxWatcher boxes;
        TypeText(QStringLiteral("741"));
        PressEnter();
        // Restored before the first comparison, since a failing one returns at once and would
        // leave the throwing handler in place for the rest of the program.
        SetShowMessageHandler(previous);
        // The box shows the exception's text with a full stop added, not the entry.
        QCOMPARE(boxes.Copied,
                 QStringList(BoxText(QStringLiteral("cardwatch"), QStringLiteral("Out of system resources."))));
        // The exception skipped the emptying step, so "741\r" remains and the next entry becomes
        // "741\r5\r".
        QCOMPARE(PendingEntry, AnsiString("741\r"));

        TypeText(QStringLiteral("5"));
        PressEnter();
        QCOMPARE(boxes.Copied.last(), BoxText(QStringLiteral("cardwatch"), QStringLiteral("Input: 741\r5\r")));
        QCOMPARE(PendingEntry, AnsiString());
    }
};

QTEST_MAIN(TestCardwatchHardening)
#include "tst_cardwatch_hardening.moc"
