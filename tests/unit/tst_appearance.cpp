// The desktop's appearance as its settings portal tells it (GNOME's dark
// style, high contrast, accent colour), and the palettes it gives the
// windows. The real portal is run end to end (tests/e2e/portal.sh); the
// stand-in here gives what that one cannot show on every release: an
// accent colour, and a change of each setting on demand.

#include "PrivateBus.h"
#include "TestSupport.h"

#include "vcl/qt/DesktopAppearance.h"
#include "vcl/qt/SystemColours.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStyle>
#include <QtTest>

namespace {

using TNamespaces = QMap<QString, QVariantMap>;

// org.freedesktop.portal.Settings's ReadAll, answering with Settings.
class TStandInPortal : public QDBusVirtualObject
{
public:
    // Maps a namespace to its keys and their values. It is read when ReadAll arrives, so it has to
    // be filled before the client asks. Change sends a signal without touching it: a ReadAll after
    // a change would still give the first values.
    TNamespaces Settings;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &Message, const QDBusConnection &Connection) override
    {
        // Only the member name is looked at, not the path or the interface. False tells Qt that
        // the call was not handled here, so the caller gets an error instead of waiting for an
        // answer.
        if (Message.member() != QLatin1String("ReadAll"))
            return false;
        // The list of namespaces that ReadAll carries is not read; the whole map goes out. Qt can
        // marshal the map only once its type is registered, which the test does first.
        Connection.send(Message.createReply(QVariant::fromValue(Settings)));
        return true;
    }
};

// An accent colour as D-Bus carries it: one structure of three doubles, each from 0 to 1. The
// doubles must go in between beginStructure and endStructure, or they would be three separate
// values. Colour(0.2, 0.4, 0.6) is 51, 102, 153 of 255, hence the #336699 below.
QDBusArgument Colour(double Red, double Green, double Blue)
{
    QDBusArgument colour;
    colour.beginStructure();
    colour << Red << Green << Blue;
    colour.endStructure();
    return colour;
}

// Sends SettingChanged from the connection that owns the portal's name. Signals sent on one
// connection arrive in the order sent, which lets the test compare a whole run of changes.
void Change(const QDBusConnection &Portal, const QString &Namespace, const QString &Key, const QVariant &Value)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The value is wrapped so that the third argument travels as a D-Bus variant. Without the
    // wrapping an unsigned number would go out as a plain number, and the signal would have
    // another signature.
    signal << Namespace << Key << QVariant::fromValue(QDBusVariant(Value));
    Portal.send(signal);
}

// Puts an appearance into one string, so that a list of reports can be compared at once. High
// contrast and accent add their word, with its leading space, only when set: "dark high-contrast
// #336699", but plain "light" when neither is.
QString Described(const Vcl::TAppearance &Appearance)
{
    const char *scheme = Appearance.Scheme == Vcl::TAppearance::Dark    ? "dark"
                         : Appearance.Scheme == Vcl::TAppearance::Light ? "light"
                                                                        : "none";
    return QStringLiteral("%1%2%3").arg(
        QLatin1String(scheme), Appearance.HighContrast ? QStringLiteral(" high-contrast") : QString(),
        Appearance.Accent.isValid() ? QLatin1Char(' ') + Appearance.Accent.name() : QString());
}

// Sets the style for the whole application, not just for the caller, and returns that style's own
// palette. The rows below count on its window colour #d4d0c8 and its highlight #000080.
QPalette Classic()
{
    QApplication::setStyle(QStringLiteral("Windows"));
    return QApplication::style()->standardPalette();
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    // What a portal tells, first and as it changes: the dark style, its
    // accent, high contrast from the portal's own key or from GNOME's.
    void followsWhatThePortalTells()
    {
        // Must come before the first ReadAll is answered, since the reply holds this type.
        qDBusRegisterMetaType<TNamespaces>();
        TPrivateBus bus;
        QVERIFY(!bus.Address.isEmpty());
        // The portal speaks over a named connection of its own.
        QDBusConnection portal = QDBusConnection::connectToBus(bus.Address, QStringLiteral("portal"));
        TStandInPortal settings;
        settings.Settings[QStringLiteral("org.freedesktop.appearance")] = {
            {QStringLiteral("color-scheme"), 1u},
            {QStringLiteral("contrast"), 0u},
            {QStringLiteral("accent-color"), QVariant::fromValue(Colour(0.2, 0.4, 0.6))}};
        settings.Settings[QStringLiteral("org.gnome.desktop.a11y.interface")] = {
            {QStringLiteral("high-contrast"), false}};
        // The object is registered before the name is taken, so whoever sees the name on the bus
        // finds the object ready to answer.
        QVERIFY(portal.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings));
        QVERIFY(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        QStringList told;
        // The list is declared before the object whose callback fills it, so it is still there for
        // any report until that object is gone.
        Vcl::TDesktopAppearance appearance(bus.Bus(), [&](const Vcl::TAppearance &A) { told << Described(A); });
        // The answer comes over the bus, so the check runs the event loop until it holds or times
        // out. Comparing the whole list also shows that the first reading gives one report, not
        // one for each setting.
        QTRY_COMPARE(told, QStringList{"dark #336699"});

        Change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u);
        QTRY_COMPARE(told.size(), 2);
        QCOMPARE(told.last(), QStringLiteral("dark high-contrast #336699"));
        // The five changes from here on go out without waiting in between. Four of them concern
        // settings that are followed, so the two reports so far become six.
        Change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 0u);
        Change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
        // The portal's own contrast is back at 0 by now, so this shows that GNOME's key is enough
        // by itself to turn high contrast on.
        Change(portal, QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"), true);
        // A setting that is not followed changes nothing.
        Change(portal, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
               QStringLiteral("Cantarell 11"));
        // Parts outside 0 to 1 mean that no accent is set, so the last report must have lost its
        // colour.
        Change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
               QVariant::fromValue(Colour(-1, -1, -1)));
        QTRY_COMPARE(told.size(), 6);
        // Skips the two reports checked above. The order matters: each change builds on the one
        // before, and a report for the font would put the rest out of place.
        QCOMPARE(told.mid(2),
                 (QStringList{"dark #336699", "light #336699", "light high-contrast #336699", "light high-contrast"}));
    }

    // Where no portal answers, nothing is told and nothing changes.
    void withoutAPortalNothingChanges()
    {
        TPrivateBus bus;
        bool told = false;
        Vcl::TDesktopAppearance appearance(bus.Bus(), [&](const Vcl::TAppearance &) { told = true; });
        // There is no event to wait for, so the loop simply runs for a fixed time in which a late
        // report could still come in.
        QTest::qWait(300);
        QVERIFY(!told);
    }

    // The palettes: GNOME's dark style where the theme is light, its high
    // contrast at 7:1 or more wherever text or control blocks lie, and the
    // theme's own palette where nothing else is asked for.
    void palettesForTheAppearance_data()
    {
        // The scheme as a number, cast to TScheme in the test: 0 no preference, 1 dark, 2 light.
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<bool>("themeDark");
        QTest::addColumn<QColor>("face");
        QTest::addColumn<QColor>("highlight");
        // The lowest contrast ratio that text may have on its background in this row: 4.5 as a
        // rule, 7 with high contrast.
        QTest::addColumn<double>("least");
        const QColor classic(0xd4, 0xd0, 0xc8);
        const QColor themeDark(0x20, 0x23, 0x26);
        QTest::newRow("no preference") << 0 << false << QColor() << false << classic << QColor(0, 0, 0x80) << 4.5;
        QTest::newRow("light") << 2 << false << QColor() << false << classic << QColor(0, 0, 0x80) << 4.5;
        QTest::newRow("dark") << 1 << false << QColor() << false << QColor(0x24, 0x24, 0x24) << QColor(0x35, 0x84, 0xe4)
                              << 4.5;
        // The accent takes the place of the highlight alone; the face stays the #242424 of the row
        // above.
        QTest::newRow("dark, accent") << 1 << false << QColor(0xe6, 0x61, 0x00) << false << QColor(0x24, 0x24, 0x24)
                                      << QColor(0xe6, 0x61, 0x00) << 4.5;
        // The theme is dark already, so its own face and highlight are expected back, not #242424
        // and #3584e4.
        QTest::newRow("dark over a dark theme")
            << 1 << false << QColor() << true << themeDark << QColor(0x3d, 0xae, 0xe9) << 4.5;
        QTest::newRow("high contrast") << 0 << true << QColor() << false << QColor(Qt::white)
                                       << QColor(0x1a, 0x4f, 0xa0) << 7.0;
        QTest::newRow("dark high contrast")
            << 1 << true << QColor() << false << QColor(Qt::black) << QColor(0x99, 0xc1, 0xf1) << 7.0;
    }

    void palettesForTheAppearance()
    {
        QFETCH(int, scheme);
        QFETCH(bool, highContrast);
        QFETCH(QColor, accent);
        QFETCH(bool, themeDark);
        QFETCH(QColor, face);
        QFETCH(QColor, highlight);
        QFETCH(double, least);
        QPalette theme = Classic();
        if (themeDark) {
            // The colours go in as window text, button, light, dark, mid, text, bright text, base
            // and window. The last one is thus the face that the dark theme's row expects. This
            // constructor takes no highlight, so that is set separately.
            theme = QPalette(QColor(0xfc, 0xfc, 0xfc), QColor(0x29, 0x2c, 0x30), QColor(0x40, 0x44, 0x48),
                             QColor(0x10, 0x10, 0x10), QColor(0x30, 0x30, 0x30), QColor(0xfc, 0xfc, 0xfc), Qt::white,
                             QColor(0x14, 0x16, 0x18), QColor(0x20, 0x23, 0x26));
            theme.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        }
        Vcl::TAppearance appearance;
        appearance.Scheme = Vcl::TAppearance::TScheme(scheme);
        appearance.HighContrast = highContrast;
        appearance.Accent = accent;
        const QPalette palette = Vcl::PaletteFor(appearance, theme);
        QCOMPARE(palette.color(QPalette::Window), face);
        QCOMPARE(palette.color(QPalette::Highlight), highlight);
        // A failed check returns from this lambda only. The failure is recorded and the pairs
        // after it are still tried, so one run can name more than one bad pair.
        const auto legible = [&](QPalette::ColorRole Fore, QPalette::ColorRole Back) {
            const double ratio = Vcl::ContrastRatio(palette.color(Fore), palette.color(Back));
            QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                    .arg(palette.color(Fore).name(), palette.color(Back).name())
                                                    .arg(ratio, 0, 'f', 2)));
        };
        legible(QPalette::WindowText, QPalette::Window);
        legible(QPalette::Text, QPalette::Base);
        legible(QPalette::ButtonText, QPalette::Button);
        // The highlight is held to the ratio only with high contrast. In the other rows it may be
        // any accent the user picked, which is expected unchanged.
        if (highContrast) {
            legible(QPalette::Highlight, QPalette::Window);
            legible(QPalette::Highlight, QPalette::Base);
            legible(QPalette::HighlightedText, QPalette::Highlight);
        }
    }

    // Applied while the program runs: the palette follows a change both
    // ways, and a theme that carries a scheme of its own (qt6ct's here)
    // stands.
    void appliedWhileRunning()
    {
        // Called for the style it sets; the palette it returns is not needed here.
        Classic();
        Vcl::ChooseSystemColours();
        const QColor classic(0xd4, 0xd0, 0xc8);
        Vcl::TAppearance dark;
        dark.Scheme = Vcl::TAppearance::Dark;
        Vcl::ApplyAppearance(dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x24, 0x24, 0x24));
        QCOMPARE(Vcl::ToQColor(clBtnFace), QColor(0x24, 0x24, 0x24));
        // A default appearance asks for nothing, so the palette must go back to the theme's own
        // and not stay dark.
        Vcl::ApplyAppearance({});
        QCOMPARE(QApplication::palette().color(QPalette::Window), classic);
        QCOMPARE(Vcl::ControlPictureColor(QPalette::Base), QColor(0x00, 0x5a, 0xb4));

        // Set while the program runs, so it counts only if ApplyAppearance looks at it on each
        // call. It is unset before the check, because a failed check leaves the function at once
        // and would hand the variable on to later tests.
        qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
        Vcl::ApplyAppearance(dark);
        qunsetenv("QT_QPA_PLATFORMTHEME");
        QCOMPARE(QApplication::palette().color(QPalette::Window), classic);
    }
};

// The test class has Q_OBJECT and stands in a .cpp file, so its moc output has to be included
// below, after the class.
QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
