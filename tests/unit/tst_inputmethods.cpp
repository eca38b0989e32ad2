// Input-method switching for ImeName, against a stand-in for IBus on a
// private D-Bus daemon, for what the real daemons in the end-to-end tests
// (tests/e2e/fcitx5.sh, tests/e2e/ibus.sh) cannot show: names that differ in
// letter case, no switch asked for when the start-up engine already is the
// one named, no engine or no framework at all, a daemon that answers too
// late, one whose focus moves to another program between two calls, a
// person who turns the input method on from the tray while a switch is
// due, a composition open when it falls due, keys typed before the switch
// lands, fcitx5 5.0's controller beside 5.1's, and IBus's own bus found
// from IBUS_ADDRESS.

#include "PrivateBus.h"
#include "vcl/qt/InputMethods.h"
#include "vcl/qt/KeyHold.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

namespace {

const QString English = QStringLiteral("xkb:us::eng=English (US)");
const QString Sogou = QStringLiteral("sogoupinyin=中文 (简体) - 搜狗拼音输入法");
const QString ImeName = QStringLiteral("中文 (简体) - 搜狗拼音输入法");

// fcitx5 with the layout first, Pinyin the group's default, and an input
// method registered under the forms' ImeName.
QStringList Fcitx5(const QStringList &Options = {})
{
    return QStringList{"fcitx5", "pinyin", "keyboard-us=Keyboard", "pinyin=Pinyin", "sogoupinyin=" + ImeName} + Options;
}

QString Self()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class TestInputMethods : public QObject
{
    Q_OBJECT

private slots:
    void switchesOnFocus_data()
    {
        QTest::addColumn<QString>("framework"); // ibus or none
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("imeName");
        QTest::addColumn<QStringList>("onFocus");
        QTest::addColumn<QStringList>("afterFocus");

        const QString ibus = QStringLiteral("SetGlobalEngine ");
        QTest::newRow("letter case ignored") << "ibus"
                                             << "xkb:us::eng" << QStringList{English, "pinyin=Pinyin"} << "PINYIN"
                                             << QStringList{ibus + "pinyin"} << QStringList{ibus + "xkb:us::eng"};
        QTest::newRow("same as at start")
            << "ibus"
            << "sogoupinyin" << QStringList{English, Sogou} << ImeName << QStringList() << QStringList();
        QTest::newRow("none installed") << "ibus"
                                        << "" << QStringList() << ImeName << QStringList() << QStringList();
        QTest::newRow("no framework") << "none"
                                      << "" << QStringList() << ImeName << QStringList() << QStringList();
    }

    void switchesOnFocus()
    {
        QFETCH(QString, framework);
        QFETCH(QString, startup);
        QFETCH(QStringList, installed);
        QFETCH(QString, imeName);
        QFETCH(QStringList, onFocus);
        QFETCH(QStringList, afterFocus);

        TPrivateBus bus;
        QVERIFY2(!bus.Address.isEmpty(), "dbus-daemon did not start");
        if (framework != QLatin1String("none"))
            QVERIFY(bus.Serve(QStringList{framework, startup} + installed));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(imeName);
        if (framework != QLatin1String("none"))
            QCOMPARE(bus.Calls(), onFocus);
        inputMethods.Left();
        if (framework != QLatin1String("none"))
            QCOMPARE(bus.Calls(), onFocus + afterFocus);
    }

    // A busy daemon that does not answer in time, or has not yet activated
    // the context, while the library notes what to put back: fcitx5's
    // switch waits and asks again, and the focus moving on within the
    // window puts the group's default back; IBus's, made at once, is not
    // made.
    void switchesOnlyWhatItCanPutBack_data()
    {
        QTest::addColumn<QStringList>("daemon");
        QTest::addColumn<QStringList>("onFocus");
        QTest::addColumn<QStringList>("afterLeaving");
        const QString sogou = QStringLiteral("sogoupinyin=") + ImeName;
        // The layout first, Pinyin the group's default.
        const QStringList fcitx5{"fcitx5", "pinyin", "keyboard-us=Keyboard", "pinyin=Pinyin", sogou};
        const QStringList switched{"SetCurrentIM sogoupinyin"};
        const QStringList restored{"SetCurrentIM pinyin"};
        QTest::newRow("fcitx5, busy while the default is noted")
            << fcitx5 + QStringList{"--unanswered=CurrentInputMethod@2", "--unanswered=CurrentInputMethod@3"}
            << switched << restored;
        QTest::newRow("fcitx5 5.0, its context turned on late")
            << fcitx5 + QStringList{"--fcitx5-5.0", "--unanswered=Activate@1"} << switched << restored;
        QTest::newRow("fcitx5, its context never seen active")
            << QStringList{"fcitx5", "keyboard-us", "keyboard-us=Keyboard", "pinyin=Pinyin", sogou} << QStringList()
            << QStringList();
        // The first property IBus is asked for is its engines, when it is
        // found; then the global engine, twice.
        QTest::newRow("ibus, the start-up engine not told")
            << QStringList{"ibus", "xkb:us::eng", English, sogou, "--unanswered=Get@2", "--unanswered=Get@3"}
            << QStringList() << QStringList();
    }

    void switchesOnlyWhatItCanPutBack()
    {
        QFETCH(QStringList, daemon);
        QFETCH(QStringList, onFocus);
        QFETCH(QStringList, afterLeaving);
        TPrivateBus bus;
        QVERIFY2(!bus.Address.isEmpty(), "dbus-daemon did not start");
        QVERIFY(bus.Serve(daemon));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(ImeName);
        // Long enough for every try, each waiting for the focus to settle.
        QTest::qWait(2000);
        QCOMPARE(bus.Calls(), onFocus);
        inputMethods.Left();
        QCOMPARE(bus.Calls(), onFocus + afterLeaving);
    }

    // fcitx5 acts on whichever input context has the focus when a call
    // arrives, and another program can take it between two calls: at any
    // such moment, that program's context keeps its own state, on or off.
    // Leaving the window puts the shared default back through a context
    // that is on, where setting it changes nothing else; one that is off
    // keeps the default as cardbox left it.
    void keepsAnotherProgramsInputMethod_data()
    {
        QTest::addColumn<QStringList>("daemon");
        QTest::addColumn<bool>("leave");     // the window, once switched
        QTest::addColumn<bool>("moveFirst"); // the focus, before leaving
        QTest::addColumn<QStringList>("contexts");
        const QStringList fcitx5{"fcitx5", "pinyin", "keyboard-us=Keyboard", "pinyin=Pinyin", "sogoupinyin=" + ImeName};
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QTest::newRow("while the default is learnt")
            << fcitx5 + QStringList{"--focus-moves=State@1"} << false << false
            << QStringList{self + " inactive", "keylog inactive", "default pinyin"};
        QTest::newRow("before the switch")
            << fcitx5 + QStringList{"--focus-moves=AvailableInputMethods@1"} << false << false
            << QStringList{self + " inactive", "keylog inactive", "default pinyin"};
        // This program kept from running between its look at the focus and
        // its switch: the switch reached keylog's context, and is undone.
        QTest::newRow("between the look and the switch")
            << fcitx5 + QStringList{"--focus-moves=DebugInfo@3"} << false << false
            << QStringList{self + " inactive", "keylog inactive", "default pinyin"};
        // Within the batch that makes the switch, after its look at the
        // focus: the switch reached keylog's context, and is undone.
        QTest::newRow("within the switch, before it")
            << fcitx5 + QStringList{"--focus-moves=State@2"} << false << false
            << QStringList{self + " inactive", "keylog inactive", "default pinyin"};
        QTest::newRow("within the switch, after it")
            << fcitx5 + QStringList{"--focus-moves=SetCurrentIM@1"} << false << false
            << QStringList{self + " active", "keylog inactive", "default sogoupinyin"};
        // fcitx5 5.0 shows the group's default only through an active
        // context: this program's is turned on and off again to learn it,
        // which can turn keylog's off, never on.
        QTest::newRow("5.0, as the default is looked for")
            << fcitx5 + QStringList{"--fcitx5-5.0", "--focus-moves=State@2"} << false << false
            << QStringList{self + " inactive", "keylog inactive", "default pinyin"};
        QTest::newRow("5.0, as the default is learnt")
            << fcitx5 + QStringList{"--fcitx5-5.0", "--focus-moves=Activate@1"} << false << false
            << QStringList{self + " active", "keylog inactive", "default pinyin"};
        QTest::newRow("to a program whose context is off")
            << fcitx5 << true << true << QStringList{self + " active", "keylog inactive", "default sogoupinyin"};
        QTest::newRow("to a program whose context is on")
            << fcitx5 + QStringList{"--other-active"} << true << true
            << QStringList{self + " active", "keylog active", "default pinyin"};
    }

    void keepsAnotherProgramsInputMethod()
    {
        QFETCH(QStringList, daemon);
        QFETCH(bool, leave);
        QFETCH(bool, moveFirst);
        QFETCH(QStringList, contexts);
        TPrivateBus bus;
        QVERIFY2(!bus.Address.isEmpty(), "dbus-daemon did not start");
        QVERIFY(bus.Serve(daemon));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(ImeName);
        QTest::qWait(1000);
        if (leave) {
            if (moveFirst)
                bus.MoveFocus();
            inputMethods.Left(true);
            QTest::qWait(1000);
        }
        QCOMPARE(bus.Contexts(), contexts);
    }

    // What was current at start is read, not tried, and nothing is
    // toggled: fcitx5 5.1 tells its group's default, and 5.0's context is
    // turned on and off again (while keys wait) only where a switch to
    // another method than the layout needs it.
    void learnsTheStartUpStateByReading_data()
    {
        QTest::addColumn<QStringList>("daemon");
        QTest::addColumn<QString>("imeName");
        QTest::addColumn<QStringList>("contexts");
        QTest::newRow("5.1") << Fcitx5() << ImeName
                             << QStringList{Self() + " active", "keylog inactive", "default sogoupinyin"};
        QTest::newRow("5.0, to the layout") << Fcitx5({"--fcitx5-5.0"}) << "no such input method"
                                            << QStringList{Self() + " inactive", "keylog inactive", "default pinyin"};
        QTest::newRow("5.0, to another method")
            << Fcitx5({"--fcitx5-5.0"}) << ImeName
            << QStringList{Self() + " active", "keylog inactive", "default sogoupinyin"};
    }

    void learnsTheStartUpStateByReading()
    {
        QFETCH(QStringList, daemon);
        QFETCH(QString, imeName);
        QFETCH(QStringList, contexts);
        TPrivateBus bus;
        QVERIFY(bus.Serve(daemon));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(imeName);
        QTest::qWait(500);
        QCOMPARE(bus.Toggles(), 0);
        QCOMPARE(bus.Contexts(), contexts);
    }

    // The person turns the input method on (from the tray) after the focus
    // arrived and before the switch lands: the switch is dropped, or undone
    // where it was already sent, and the person's choice stands.
    void thePersonsChoiceStands_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("before the switch's look") << "FullInputMethodGroupInfo@1" << QStringList();
        QTest::newRow("between the look and the switch")
            << "CurrentInputMethod@2" << QStringList{"SetCurrentIM sogoupinyin", "SetCurrentIM pinyin"};
    }

    void thePersonsChoiceStands()
    {
        QFETCH(QString, moment);
        QFETCH(QStringList, calls);
        TPrivateBus bus;
        QVERIFY(bus.Serve(Fcitx5({"--person-toggles=" + moment})));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(ImeName);
        QTest::qWait(1000);
        QCOMPARE(bus.Calls(), calls);
        QCOMPARE(bus.Contexts(), (QStringList{Self() + " active", "keylog inactive", "default pinyin"}));
    }

    // A control that holds a composition when its switch falls due keeps
    // the input method composing it: the switch is given up, not made
    // under the text.
    void noSwitchInTheMiddleOfAComposition()
    {
        TPrivateBus bus;
        QVERIFY(bus.Serve(Fcitx5()));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(
            ImeName, [] { return true; }, [] { return true; });
        QTest::qWait(1000);
        QCOMPARE(bus.Calls(), QStringList());
    }

    // Keys typed right after the focus arrived wait for the switch and then
    // reach the control in their order; where fcitx5 never shows this
    // program's context in focus, they go on unswitched once the first has
    // waited its bound, and no switch lands under them later.
    void keysWaitForTheSwitch_data()
    {
        QTest::addColumn<QStringList>("daemon");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("switched") << Fcitx5() << QStringList{"SetCurrentIM sogoupinyin"};
        QTest::newRow("never in focus") << Fcitx5({"--focus-moves=DebugInfo@1"}) << QStringList();
    }

    void keysWaitForTheSwitch()
    {
        QFETCH(QStringList, daemon);
        QFETCH(QStringList, calls);
        TPrivateBus bus;
        QVERIFY(bus.Serve(daemon));
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(bus.Bus()));
        inputMethods.Entered(ImeName);
        QTest::keyClicks(&edit, QStringLiteral("0a1b"));
        QCOMPARE(edit.text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QStringLiteral("0a1b"), Vcl::TInputMethodSwitch::KeyHoldBound + 500);
        QCOMPARE(bus.Calls(), calls);
        QTest::keyClicks(&edit, QStringLiteral("2c"));
        QCOMPARE(edit.text(), QStringLiteral("0a1b2c"));
        QTest::qWait(1000);
        QCOMPARE(bus.Calls(), calls);
    }

    // Keys the window system brings while the held ones are on their way
    // to the control wait behind them: the first card after a start under
    // GBK had its first digit after its second.
    void keysAfterTheHeldOnesComeAfterThem()
    {
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        const std::unique_ptr<Vcl::TKeyHold> hold = Vcl::TKeyHold::Make();
        hold->Hold(Vcl::TInputMethodSwitch::KeyHoldBound, [] {});
        QTest::keyClick(&edit, Qt::Key_9, Qt::NoModifier);
        QCOMPARE(edit.text(), QString());
        hold->Release();
        QTest::keyClick(&edit, Qt::Key_0, Qt::NoModifier);
        QTest::keyClick(&edit, Qt::Key_1, Qt::NoModifier);
        QTRY_COMPARE(edit.text(), QStringLiteral("901"));
        QTest::keyClick(&edit, Qt::Key_2, Qt::NoModifier);
        QCOMPARE(edit.text(), QStringLiteral("9012")); // nothing waits now
    }

    // fcitx5 can take a press and give it back through the window system's
    // queue, behind keys it let through after it: the press's release
    // comes first, without its press (a card lost a middle digit to the
    // key that came after its Enter). A press given back goes back to its
    // place; one the input method keeps costs no key after it.
    void aPressGivenBackGoesBeforeItsRelease_data()
    {
        QTest::addColumn<bool>("givenBack");
        QTest::addColumn<QString>("typed");
        QTest::newRow("given back") << true << QStringLiteral("901");
        QTest::newRow("kept") << false << QStringLiteral("91");
    }

    void aPressGivenBackGoesBeforeItsRelease()
    {
        QFETCH(bool, givenBack);
        QFETCH(QString, typed);
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        const std::unique_ptr<Vcl::TKeyHold> hold = Vcl::TKeyHold::Make();
        QWindow *window = edit.windowHandle();
        const auto send = [window](QEvent::Type Type, char Digit) {
            QKeyEvent key(Type, Qt::Key_0 + (Digit - '0'), Qt::NoModifier, QString(QLatin1Char(Digit)));
            QApplication::sendEvent(window, &key);
        };
        send(QEvent::KeyPress, '9');
        send(QEvent::KeyRelease, '9');
        // The frontend heard of the press it took before it let its
        // release through, and gives it back once the window system's keys
        // that came meanwhile have gone on.
        if (givenBack)
            QMetaObject::invokeMethod(
                &edit, [send] { send(QEvent::KeyPress, '0'); }, Qt::QueuedConnection);
        send(QEvent::KeyRelease, '0');
        send(QEvent::KeyPress, '1');
        send(QEvent::KeyRelease, '1');
        QTRY_COMPARE(edit.text(), typed);
        QTest::qWait(50);
        QCOMPARE(edit.text(), typed);
        send(QEvent::KeyPress, '2');
        send(QEvent::KeyRelease, '2');
        QTRY_COMPARE(edit.text(), typed + QStringLiteral("2"));
    }

    void findsIBusOnItsOwnBus()
    {
        TPrivateBus session;
        TPrivateBus ibus;
        QVERIFY(ibus.Serve({QStringLiteral("ibus"), QStringLiteral("xkb:us::eng"), "libpinyin=" + ImeName}));
        qputenv("IBUS_ADDRESS", ibus.Address.toUtf8());
        Vcl::TInputMethodSwitch inputMethods(true, Vcl::TInputMethodFramework::Find(session.Bus()));
        qunsetenv("IBUS_ADDRESS");
        inputMethods.Entered(ImeName);
        QCOMPARE(ibus.Calls(), QStringList{QStringLiteral("SetGlobalEngine libpinyin")});
    }
};

QTEST_MAIN(TestInputMethods)
#include "tst_inputmethods.moc"
