// The application object: its title, and how failures in handlers are
// reported without ending the program.

#include "TestSupport.h"
#include "vcl/Platform.h"

#include <QTest>
#include <stdexcept>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init() { Application->SetTitle("Cardbox"); }

    void titleComesFromTheProgramName_data()
    {
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("plain") << "cardbox" << "cardbox";
        QTest::newRow("with folder") << "/usr/local/bin/cardbox" << "cardbox";
        QTest::newRow("upper case with extension") << "CARDBOX.EXE" << "Cardbox";
        QTest::newRow("cut at the first full stop") << "./CardWatch.bin.x" << "Cardwatch";
        QTest::newRow("first character kept as it is") << "cARDBOX" << "cardbox";
        QTest::newRow("non-ASCII") << "ÉCOLE.exe" << "École";
        QTest::newRow("one character") << "X" << "X";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void titleComesFromTheProgramName()
    {
        QFETCH(QString, argv0);
        QFETCH(QString, title);
        const QByteArray name = argv0.toUtf8();
        QCOMPARE(QString::fromStdString(TApplication::TitleFromProgramName(name.constData()).Bytes()), title);
    }

    void prefersXWaylandInAWaylandSession_data()
    {
        QTest::addColumn<bool>("qtPlatformSet");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("note");
        QTest::newRow("X11 session") << false << false << true << "" << false;
        QTest::newRow("Wayland with XWayland") << false << true << true << "xcb" << false;
        QTest::newRow("Wayland alone") << false << true << false << "wayland" << true;
        QTest::newRow("the user's choice stands") << true << true << true << "" << false;
    }

    void prefersXWaylandInAWaylandSession()
    {
        QFETCH(bool, qtPlatformSet);
        QFETCH(bool, wayland);
        QFETCH(bool, x11);
        QFETCH(QString, platform);
        QFETCH(bool, note);
        const Vcl::TPlatformChoice choice = Vcl::ChoosePlatform(qtPlatformSet, wayland, x11);
        QCOMPARE(QString::fromLatin1(choice.Platform), platform);
        QCOMPARE(choice.Note != nullptr, note);
    }

    void failureMessageGetsAFullStopAfterLaterCharacters_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("letter") << "Disk full" << "Disk full.";
        QTest::newRow("full stop already") << "Disk full." << "Disk full.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("non-ASCII last") << "错误" << "错误.";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void failureMessageGetsAFullStopAfterLaterCharacters()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TBoxWatcher boxes;
        const bool succeeded =
            Application->CallHandler(nullptr, [&] { throw Exception(AnsiString(message.toStdString())); });
        QVERIFY(!succeeded);
        QCOMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("Cardbox"), shown)));
    }

    void anyFailureIsReportedAndTheNextHandlerRuns()
    {
        TBoxWatcher boxes;
        Application->CallHandler(nullptr, [] { throw std::runtime_error("bad input"); });
        Application->CallHandler(nullptr, [] { throw 42; });
        bool ran = false;
        QVERIFY(Application->CallHandler(nullptr, [&] { ran = true; }));
        QVERIFY(ran);
        QCOMPARE(boxes.Copied, QStringList({BoxText(QStringLiteral("Cardbox"), QStringLiteral("bad input.")),
                                            BoxText(QStringLiteral("Cardbox"), QStringLiteral("Unknown exception."))}));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
