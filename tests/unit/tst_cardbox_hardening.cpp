// cardbox under strain: a huge entry, a long run of random keys, and a
// failure while the message is being shown.

#include "SoakKeys.h"
#include "TestKeyPressed.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QScreen>
#include <QTest>

class TestCardboxHardening : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

private slots:
    void init()
    {
        PendingEntry = "";
        EntryCount = 0;
        FForm = OpenProgramForm("cardbox", Form1);
    }

    void cleanup()
    {
        FForm.reset();
        Form1 = nullptr;
    }

    void millionCharacterEntryIsShownAndLogged()
    {
        const QString digits = QStringLiteral("0123456789").repeated(100000);
        QInputMethodEvent commit; // one event, so that only the library's own work is measured by the size
        commit.setCommitString(digits);
        QApplication::sendEvent(Vcl::WidgetOf(FForm->Edit_Input_ID), &commit);
        QCOMPARE(PendingEntry.Length(), std::size_t(1000000));

        TBoxWatcher boxes;
        PressEnter();
        const QString entry = digits + QLatin1Char('\r');
        QCOMPARE(boxes.Count(), 1);
        QVERIFY(boxes.Copied[0] == BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: ") + entry));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(boxes.Sizes[0].width() <= screen.width() && boxes.Sizes[0].height() <= screen.height());
        QCOMPARE(FForm->Memo1->Lines->Get(1).Bytes(), "1#: " + entry.toStdString());
        QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString());
        QCOMPARE(PendingEntry, AnsiString());
    }

    void randomKeysKeepTheBooks()
    {
        QApplication::clipboard()->clear();
        TSoakKeys keys(20261216);
        TBoxWatcher boxes(TBoxWatcher::CloseOnly);
        QWidget *box = Vcl::WidgetOf(FForm->Edit_Input_ID);
        std::string gathered;
        int entries = 0;
        for (int i = 0; i < 100000; ++i) {
            const TSoakKey key = keys.Next();
            const bool toHandler = KeyTarget() == box;
            PressKey(key.Key, key.Modifiers, key.Text);
            if (!toHandler)
                continue;
            for (const char c : key.Characters) {
                gathered += c;
                if (c != '\r')
                    continue;
                // The list is editable, so only its last line is known: the
                // entry's, numbered.
                ++entries;
                const TStrings *lines = FForm->Memo1->Lines;
                QCOMPARE(lines->Get(lines->Count() - 1), IntToStr(entries) + "#: " + AnsiString(gathered));
                gathered.clear();
            }
            QCOMPARE(PendingEntry, AnsiString(gathered));
        }
        QVERIFY(entries > 1000);
        QCOMPARE(EntryCount, entries);
        QCOMPARE(boxes.Count(), entries);
    }

    void failureWhileShowingTheMessageKeepsTheEntry()
    {
        const TShowMessageHandler previous =
            SetShowMessageHandler([](const AnsiString &) { throw Exception("Out of system resources"); });
        TBoxWatcher boxes;
        TypeText(QStringLiteral("741"));
        PressEnter();
        SetShowMessageHandler(previous);

        // Reported by the default handler; the steps after the message did not run.
        QCOMPARE(boxes.Copied,
                 QStringList(BoxText(QStringLiteral("cardbox"), QStringLiteral("Out of system resources."))));
        QCOMPARE(PendingEntry, AnsiString("741\r"));
        QCOMPARE(EntryCount, 1);
        QCOMPARE(FForm->Edit_Input_ID->GetText(), AnsiString("741\r"));
        QCOMPARE(FForm->Memo1->Lines->Count(), 1);

        // The program goes on; the kept characters lead the next entry.
        TypeText(QStringLiteral("5"));
        PressEnter();
        QCOMPARE(boxes.Copied.last(), BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: 741\r5\r")));
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("2#: 741\r5\r"));
        QCOMPARE(PendingEntry, AnsiString());
    }
};

QTEST_MAIN(TestCardboxHardening)
#include "tst_cardbox_hardening.moc"
