// Input-method switching for ImeName, against a stand-in for IBus on a
// private D-Bus daemon, for what the real daemons in the end-to-end tests
// (tests/e2e/fcitx5.sh, tests/e2e/ibus.sh) cannot show: names that differ in
// letter case, no switch asked for when the start-up engine already is the
// one named, no engine or no framework at all, a daemon that answers too
// late, one whose focus moves to another program between two calls, and
// IBus's own bus found from IBUS_ADDRESS.

#include "PrivateBus.h"
#include "vcl/InputMethods.h"

#include <QFileInfo>
#include <QTest>

namespace {

const QString English = QStringLiteral("xkb:us::eng=English (US)");
const QString Sogou = QStringLiteral("sogoupinyin=中文 (简体) - 搜狗拼音输入法");
const QString ImeName = QStringLiteral("中文 (简体) - 搜狗拼音输入法");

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
        QTest::newRow("fcitx5, its context toggled late")
            << fcitx5 + QStringList{"--unanswered=Toggle@1"} << switched << restored;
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
