// Input-method switching for ImeName, against stand-ins for fcitx5 and IBus
// on private D-Bus daemons: which switches are asked for when a control
// receives the focus and when it loses it.

#include "PrivateBus.h"
#include "vcl/InputMethods.h"

#include <QTest>

namespace {

const QString Keyboard = QStringLiteral("keyboard-us=Keyboard - English (US)");
const QString Sogou = QStringLiteral("sogoupinyin=中文 (简体) - 搜狗拼音输入法");
const QString ImeName = QStringLiteral("中文 (简体) - 搜狗拼音输入法");

} // namespace

class TestInputMethods : public QObject
{
    Q_OBJECT

private slots:
    void switchesOnFocus_data()
    {
        QTest::addColumn<QString>("framework"); // fcitx5, ibus, or none
        QTest::addColumn<bool>("doubleByte");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("imeName");
        QTest::addColumn<QStringList>("onFocus");
        QTest::addColumn<QStringList>("afterFocus");

        const QString fcitx = QStringLiteral("SetCurrentIM ");
        const QString ibus = QStringLiteral("SetGlobalEngine ");
        QTest::newRow("fcitx5: match") << "fcitx5" << true << "keyboard-us" << QStringList{Keyboard, Sogou} << ImeName
                                       << QStringList{fcitx + "sogoupinyin"} << QStringList{fcitx + "keyboard-us"};
        QTest::newRow("fcitx5: letter case ignored")
            << "fcitx5" << true << "keyboard-us" << QStringList{Keyboard, "pinyin=Pinyin"} << "PINYIN"
            << QStringList{fcitx + "pinyin"} << QStringList{fcitx + "keyboard-us"};
        QTest::newRow("fcitx5: no match means the start-up one")
            << "fcitx5" << true << "keyboard-us" << QStringList{Keyboard, Sogou} << "Wubi"
            << QStringList{fcitx + "keyboard-us"} << QStringList{fcitx + "keyboard-us"};
        QTest::newRow("fcitx5: same as at start") << "fcitx5" << true << "sogoupinyin" << QStringList{Keyboard, Sogou}
                                                  << ImeName << QStringList() << QStringList();
        QTest::newRow("fcitx5: none installed")
            << "fcitx5" << true << "" << QStringList() << ImeName << QStringList() << QStringList();
        QTest::newRow("IBus: match") << "ibus" << true << "xkb:us::eng"
                                     << QStringList{"xkb:us::eng=English (US)", "libpinyin=" + ImeName} << ImeName
                                     << QStringList{ibus + "libpinyin"} << QStringList{ibus + "xkb:us::eng"};
        QTest::newRow("no framework") << "none" << true << "" << QStringList() << ImeName << QStringList()
                                      << QStringList();
        QTest::newRow("UTF-8 code page") << "fcitx5" << false << "keyboard-us" << QStringList{Keyboard, Sogou}
                                         << ImeName << QStringList() << QStringList();
    }

    void switchesOnFocus()
    {
        QFETCH(QString, framework);
        QFETCH(bool, doubleByte);
        QFETCH(QString, startup);
        QFETCH(QStringList, installed);
        QFETCH(QString, imeName);
        QFETCH(QStringList, onFocus);
        QFETCH(QStringList, afterFocus);

        TPrivateBus bus;
        QVERIFY2(!bus.Address.isEmpty(), "dbus-daemon did not start");
        if (framework != QLatin1String("none"))
            QVERIFY(bus.Serve(QStringList{framework, startup} + installed));
        Vcl::TInputMethodSwitch inputMethods(doubleByte,
                                             doubleByte ? Vcl::TInputMethodFramework::Find(bus.Bus()) : nullptr);
        inputMethods.Entered(imeName);
        if (framework != QLatin1String("none"))
            QCOMPARE(bus.Calls(), onFocus);
        inputMethods.Left();
        if (framework != QLatin1String("none"))
            QCOMPARE(bus.Calls(), onFocus + afterFocus);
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
