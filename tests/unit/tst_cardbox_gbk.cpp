// cardbox on a system whose ANSI code page is GBK, with a stand-in IBus:
// its ID box and input list switch to the Chinese input method they name
// while they have the focus, and Chinese arrives as two-byte Characters.
// Run with LC_ALL=zh_CN.GBK (CTest builds that locale into LOCPATH).

#include "PrivateBus.h"
#include "TestKeyPressed.h"
#include "TestSupport.h"

#include <QInputMethodEvent>
#include <QTest>

class TestCardboxGbk : public QObject
{
    Q_OBJECT

    TPrivateBus FBus;
    std::unique_ptr<TForm1> FForm;

private slots:
    void initTestCase()
    {
        QCOMPARE(QString::fromLatin1(AnsiCodePage()), QStringLiteral("GBK"));
        QVERIFY(FBus.Serve({QStringLiteral("ibus"), QStringLiteral("xkb:us::eng"),
                            QStringLiteral("xkb:us::eng=English (US)"),
                            QStringLiteral("sogoupinyin=中文 (简体) - 搜狗拼音输入法"),
                            // Its answer comes after the keys, on any machine.
                            QStringLiteral("--late=SetGlobalEngine@1")}));
        // The library finds the framework on the session bus: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", FBus.Address.toUtf8());
        Application->SetTitle("cardbox");
    }

    void cleanupTestCase() { FForm.reset(); }

    // Under Wayland a reader's card can reach the window before Qt has
    // made it active: its keys wait for the ID box's switch all the same,
    // and Qt's activation after them asks for no second one.
    void keysBeforeActivationWaitForTheSwitch()
    {
        FForm.reset(CreateFormFromDescription<TForm1>(nullptr));
        Form1 = FForm.get();
        FForm->Show();
        QWidget *window = Vcl::WidgetOf(FForm.get());
        QVERIFY(!window->isActiveWindow());
        SendKeysTo(window, QStringLiteral("74"));
        QCOMPARE(PendingEntry, AnsiString()); // they wait for IBus's answer
        QTRY_COMPARE(PendingEntry, AnsiString("74"));
        const QString set = QStringLiteral("SetGlobalEngine ");
        QCOMPARE(FBus.Calls(), QStringList(set + "sogoupinyin"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(FForm->Edit_Input_ID->Focused());
        TurnEventLoop();
        QCOMPARE(FBus.Calls(), QStringList(set + "sogoupinyin"));
        FForm->Edit_Input_ID->Text = "";
        PendingEntry = "";
    }

    // Keys typed right after the focus arrived wait until IBus has
    // answered the switch.
    void inputMethodFollowsTheFocus()
    {
        QVERIFY(FForm->Edit_Input_ID->Focused());
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QTRY_VERIFY(FForm->Memo1->Focused());
        PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(FForm->Edit_Input_ID->Focused());
        const QString set = QStringLiteral("SetGlobalEngine ");
        QCOMPARE(FBus.Calls(), QStringList({set + "sogoupinyin", set + "xkb:us::eng", // ID box, then
                                            set + "sogoupinyin", set + "xkb:us::eng", // the list, then
                                            set + "sogoupinyin"}));                   // the ID box
    }

    void chineseArrivesAsTwoByteCharacters()
    {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(Vcl::WidgetOf(FForm->Edit_Input_ID), &commit);
        QCOMPARE(PendingEntry, AnsiString("\xd6\xd0\xce\xc4")); // 中文 in GBK
        TBoxWatcher boxes;
        PressEnter();
        QTRY_COMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("cardbox"), QStringLiteral("UID: 中文\r"))));
        QCOMPARE(FForm->Memo1->Lines->Get(1), AnsiString("1#: \xd6\xd0\xce\xc4\r"));
    }
};

QTEST_MAIN(TestCardboxGbk)
#include "tst_cardbox_gbk.moc"
