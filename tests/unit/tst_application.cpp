// The application object: its title, its icon, and how failures in
// handlers are reported without ending the program.

#include "TestSupport.h"
#include "vcl/qt/Platform.h"
#include "vcl/qt/XpmImage.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

namespace {

// An XPM file of Lines, each quoted.
QByteArray Xpm(std::initializer_list<const char *> Lines)
{
    // Builds the C source text that an XPM file is. Strings go in unescaped, so none may hold a
    // quote or backslash. The first string is the header: width, height, number of colours,
    // characters per pixel; then come the colours and the pixel rows.
    QByteArray text("/* XPM */\nstatic const char *icon[] = {\n");
    for (const char *line : Lines)
        text += '"' + QByteArray(line) + "\",\n";
    return text + "};\n";
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data fills the table for the
// slot of the same name without it. The tests share the global Application, whose title is also
// the caption of the failure boxes.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each table row, so the box captions compared below do not depend
    // on which tests ran earlier.
    void init() { Application->SetTitle("Cardbox"); }

    // The rows fix the rule: drop the folder, cut at the first full stop, keep the first character
    // and lower the rest. "./CardWatch.bin.x" gives "CardWatch.bin.x", then "CardWatch", then
    // "Cardwatch".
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
        // Held in a local so that the bytes behind constData() live through the call.
        const QByteArray name = argv0.toUtf8();
        QCOMPARE(QString::fromStdString(TApplication::TitleFromProgramName(name.constData()).Bytes()), title);
    }

    // The icon is read directly where it uses plain colours, and by Qt
    // otherwise: either way the picture is the one Qt's reader makes. A
    // file with fewer strings than it announces has none (Qt's reader would
    // read past its end).
    void iconPictureIsTheOneQtReads_data()
    {
        QTest::addColumn<QByteArray>("xpm");
        // True where the picture must be null; Qt's reader is then not consulted.
        QTest::addColumn<bool>("cut");
        QFile icon(QStringLiteral(SOURCE_DIR "/icons/cardbox.xpm"));
        // On failure QVERIFY returns from here at once, before a row is added.
        QVERIFY(icon.open(QIODevice::ReadOnly));
        // clang-format off
        QTest::newRow("the programs' icon") << icon.readAll() << false;
        // The header "2 2 2 1" announces two colours and two rows, so with itself the file needs 1
        // + 2 + 2 = 5 strings, and has them.
        QTest::newRow("opaque") << Xpm({"2 2 2 1", "a c #FF0000", "b c #0000ff", "ab", "ba"}) << false;
        QTest::newRow("transparent") << Xpm({"2 1 2 1", ". c None", "x c #102030", ".x"}) << false;
        QTest::newRow("named colour") << Xpm({"2 1 2 1", ". c white", "x c #102030", ".x"}) << false;
        QTest::newRow("two keys") << Xpm({"1 1 1 1", "x c #102030 s fg", "x"}) << false;
        QTest::newRow("colour given twice") << Xpm({"1 1 2 1", "x c #102030", "x c #405060", "x"}) << false;
        // The number of strings is right (1 + 1 + 1), only the row is a pixel short of its width
        // of 3, so this is not a cut file and must match Qt's picture.
        QTest::newRow("row too short") << Xpm({"3 1 1 1", "x c #102030", "xx"}) << false;
        QTest::newRow("unknown pixel") << Xpm({"2 1 1 1", "x c #102030", "xy"}) << false;
        // Both sizes are the largest 32-bit int, so their product does not fit in 32 bits, and one
        // row stands where 2147483647 are announced.
        QTest::newRow("too large") << Xpm({"2147483647 2147483647 1 1", "x c #102030", "x"}) << true;
        // Announces 1 + 1 + 3 = 5 strings but holds 3.
        QTest::newRow("rows missing") << Xpm({"2 3 1 1", "x c #102030", "xx"}) << true;
        // Also announces 5 strings (1 + 3 + 1) and holds 3; here the pixel row "x" sits where the
        // second colour should be.
        QTest::newRow("colours missing") << Xpm({"1 1 3 1", "x c #102030", "x"}) << true;
        QTest::newRow("no size") << Xpm({"", "x"}) << true;
        QTest::newRow("not XPM") << QByteArray("\x89PNG") << true;
        // clang-format on
    }

    void iconPictureIsTheOneQtReads()
    {
        QFETCH(QByteArray, xpm);
        QFETCH(bool, cut);
        const QImage image = Vcl::XpmImage({xpm.constData(), std::size_t(xpm.size())});
        if (cut) {
            QVERIFY(image.isNull());
            return;
        }
        const QImage qt = QImage::fromData(xpm, "XPM");
        // Without this check two null images would compare equal, and a row that neither reader
        // understands would pass.
        QVERIFY(!qt.isNull());
        // Images of different formats compare unequal even when they look the same, so both are
        // brought to one format first.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), qt.convertToFormat(QImage::Format_ARGB32));
    }

    // What each session gets: the platform to start, a note, or the one
    // line that says why no window can open (never Qt's abort).
    void choosesAPlatformThatCanStart_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("display"); // "" unset; "!" suffix: it cannot be opened
        QTest::addColumn<QString>("wayland"); // the same for WAYLAND_DISPLAY
        QTest::addColumn<QString>("plugins"); // "x" xcb, "w" wayland
        QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP, and the Qt version after a '/' (6.8 if none)
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("error");
        // The shared end of every note; a row puts the reason for leaving X11 in front of it.
        const QString native = QStringLiteral("running as a Wayland client, so the window opens where the compositor "
                                              "puts it and messages are not centred on the screen");
        // clang-format off
        QTest::newRow("X11 session") << "" << ":0" << "" << "xw" << "" << "" << "" << "";
        // With both answering and no desktop named, X11 is preferred and nothing is said about it.
        QTest::newRow("Wayland with XWayland") << "" << ":0" << "wayland-0" << "xw" << "" << "xcb" << "" << "";
        QTest::newRow("Wayland alone") << "" << "" << "wayland-0" << "xw" << "" << "wayland"
            << "no XWayland in this session: " + native << "";
        QTest::newRow("no session at all") << "" << "" << "" << "xw" << "" << "" << ""
            << "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        QTest::newRow("dead DISPLAY") << "" << ":97!" << "" << "xw" << "" << "" << ""
            << "cannot open a window: the X display :97 cannot be opened";
        QTest::newRow("dead XWayland, live compositor") << "" << ":97!" << "wayland-0" << "xw" << "" << "wayland"
            << "the X display :97 cannot be opened: " + native << "";
        QTest::newRow("WAYLAND_DISPLAY with no compositor, live X") << "" << ":0" << "wayland-9!" << "xw" << "" << "xcb"
            << "" << "";
        QTest::newRow("WAYLAND_DISPLAY with no compositor") << "" << "" << "wayland-9!" << "xw" << "" << "" << ""
            << "cannot open a window: no Wayland compositor answers at /run/test/wayland-9";
        QTest::newRow("Wayland only, without the plugin") << "" << "" << "wayland-0" << "x" << "" << "" << ""
            << "cannot open a window: Qt's Wayland plugin is not installed (package qt6-wayland)";
        QTest::newRow("both dead") << "" << ":97!" << "wayland-9!" << "xw" << "" << "" << ""
            << "cannot open a window: the X display :97 cannot be opened, and no Wayland compositor answers at "
               "/run/test/wayland-9";
        QTest::newRow("forced xcb, dead DISPLAY") << "xcb" << ":97!" << "" << "xw" << "" << "" << ""
            << "QT_QPA_PLATFORM=xcb cannot start: the X display :97 cannot be opened";
        // A single forced platform is not swapped for another: X display :0 answers here, yet the
        // result is an error.
        QTest::newRow("forced wayland, no compositor") << "wayland" << ":0" << "wayland-9!" << "xw" << "" << "" << ""
            << "QT_QPA_PLATFORM=wayland cannot start: no Wayland compositor answers at /run/test/wayland-9";
        // A forced list is tried in its order, so the dead first entry gives way to xcb without a
        // note.
        QTest::newRow("forced list, first dead") << "wayland;xcb" << ":0" << "wayland-9!" << "xw" << "" << "xcb" << ""
            << "";
        // When the forced platform can start, the choice comes back empty: there is nothing to
        // override.
        QTest::newRow("forced xcb that can start") << "xcb" << ":0" << "wayland-0" << "xw" << "" << "" << "" << "";
        QTest::newRow("GNOME Shell") << "" << ":0" << "wayland-0" << "xw" << "GNOME" << "wayland" << "" << "";
        // XDG_CURRENT_DESKTOP is a list separated by colons, and GNOME may be any entry of it.
        QTest::newRow("GNOME Shell, among others") << "" << ":0" << "wayland-0" << "xw" << "ubuntu:GNOME" << "wayland"
            << "" << "";
        QTest::newRow("GNOME Shell without Qt's Wayland plugin") << "" << ":0" << "wayland-0" << "x" << "GNOME"
            << "xcb" << "" << "";
        QTest::newRow("GNOME Shell with Qt 6.4") << "" << ":0" << "wayland-0" << "xw" << "GNOME/6.4" << "xcb" << ""
            << "";
        // Guards against reading the version as a decimal fraction, where 6.11 would fall below
        // 6.8.
        QTest::newRow("GNOME Shell with Qt 6.11") << "" << ":0" << "wayland-0" << "xw" << "GNOME/6.11" << "wayland"
            << "" << "";
        QTest::newRow("GNOME on X11") << "" << ":0" << "" << "xw" << "GNOME" << "" << "" << "";
        // The desktop's name must match as a whole; a common beginning is not enough.
        QTest::newRow("a desktop named like GNOME") << "" << ":0" << "wayland-0" << "xw" << "GNOME-Flashback"
            << "xcb" << "" << "";
        QTest::newRow("forced xcb under GNOME Shell") << "xcb" << ":0" << "wayland-0" << "xw" << "GNOME" << ""
            << "" << "";
        QTest::newRow("KDE Plasma") << "" << ":0" << "wayland-0" << "xw" << "KDE" << "wayland" << "" << "";
        // Unlike GNOME, KDE gets Wayland with Qt 6.4 too.
        QTest::newRow("KDE Plasma with Qt 6.4") << "" << ":0" << "wayland-0" << "xw" << "KDE/6.4" << "wayland" << ""
            << "";
        QTest::newRow("KDE Plasma without Qt's Wayland plugin") << "" << ":0" << "wayland-0" << "x" << "KDE" << "xcb"
            << "" << "";
        QTest::newRow("KDE on X11") << "" << ":0" << "" << "xw" << "KDE" << "" << "" << "";
        // Offscreen needs no display, so having neither DISPLAY nor WAYLAND_DISPLAY is no error
        // here.
        QTest::newRow("forced offscreen") << "offscreen" << "" << "" << "" << "" << "" << "" << "";
        // clang-format on
    }

    // Turns the row's shorthand into a TSession. Whether a display answers is passed in as a flag,
    // so dead displays and missing plugins can be described without setting them up.
    void choosesAPlatformThatCanStart()
    {
        QFETCH(QString, forced);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, plugins);
        Vcl::TSession session;
        session.Forced = forced.toStdString();
        // The "!" is only the table's mark; the name goes in without it, since error texts quote
        // it: ":97!" becomes ":97", with X11Answers false.
        session.X11Display = QString(display).remove(QLatin1Char('!')).toStdString();
        session.X11Answers = !display.isEmpty() && !display.endsWith(QLatin1Char('!'));
        session.WaylandDisplay = QString(wayland).remove(QLatin1Char('!')).toStdString();
        if (!wayland.isEmpty())
            session.WaylandSocket = "/run/test/" + session.WaylandDisplay;
        session.WaylandAnswers = !wayland.isEmpty() && !wayland.endsWith(QLatin1Char('!'));
        session.XcbPlugin = plugins.contains(QLatin1Char('x'));
        session.WaylandPlugin = plugins.contains(QLatin1Char('w'));
        QFETCH(QString, desktop);
        const QStringList desktopAndQt = desktop.split(QLatin1Char('/'));
        session.Desktop = desktopAndQt.value(0).toStdString();
        const QStringList qt = desktopAndQt.value(1, QStringLiteral("6.8")).split(QLatin1Char('.'));
        // Major times 100 plus minor: "GNOME/6.11" gives 611, "KDE/6.4" gives 604, and a row
        // without a version gives 608.
        session.QtVersion = qt.value(0).toInt() * 100 + qt.value(1).toInt();

        const Vcl::TPlatformChoice choice = Vcl::ChoosePlatform(session);
        QTEST(QString::fromStdString(choice.Platform), "platform");
        QTEST(QString::fromStdString(choice.Note), "note");
        QTEST(QString::fromStdString(choice.Error), "error");
    }

    // Qt 6.8's Wayland plugin warns about itself as each window first paints
    // on an output of fractional scale; that stays off standard error, and
    // every other message goes where it went.
    void hushesOnlyQtsSelfChecks()
    {
        Vcl::HushQtSelfChecks();
        // Both expectations must be in place before the messages are sent. This one fails the test
        // if the hushed warning still arrives; the next fails it if the other warning does not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("stale")));
        QTest::ignoreMessage(QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)");
        qWarning("The cached device pixel ratio value was stale on window update.  Please file a QTBUG which "
                 "explains how to reproduce.");
        qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
    }

    // A full stop is added when the last character's code is above that of "." (46). "?" is 63, so
    // "Why?" becomes "Why?."; "!" is 33 and "-" is 45, so they stay as they are. The bytes of a
    // non-ASCII character are all above 127 and count as later.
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
        // Must exist before the handler fails: the box is modal, and the watcher's timer is what
        // closes it so that CallHandler can return.
        TBoxWatcher boxes;
        const bool succeeded =
            Application->CallHandler(nullptr, [&] { throw Exception(AnsiString(message.toStdString())); });
        QVERIFY(!succeeded);
        // Comparing the whole list also proves that exactly one box opened, even for the empty
        // message.
        QCOMPARE(boxes.Copied, QStringList(BoxText(QStringLiteral("Cardbox"), shown)));
    }

    void anyFailureIsReportedAndTheNextHandlerRuns()
    {
        TBoxWatcher boxes;
        Application->CallHandler(nullptr, [] { throw std::runtime_error("bad input"); });
        // A thrown value that is no exception object carries no text, so the box shows a fixed
        // one.
        Application->CallHandler(nullptr, [] { throw 42; });
        bool ran = false;
        QVERIFY(Application->CallHandler(nullptr, [&] { ran = true; }));
        QVERIFY(ran);
        // Two boxes in the order of the failures, and none for the handler that succeeded.
        QCOMPARE(boxes.Copied, QStringList({BoxText(QStringLiteral("Cardbox"), QStringLiteral("bad input.")),
                                            BoxText(QStringLiteral("Cardbox"), QStringLiteral("Unknown exception."))}));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file has
// no header through which its meta-object code could see it.
QTEST_MAIN(TestApplication)
#include "tst_application.moc"
