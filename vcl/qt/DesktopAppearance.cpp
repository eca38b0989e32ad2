/*
 * Follows the desktop's color scheme, contrast and accent color through the settings portal on the
 * session bus. TDesktopAppearance subscribes to changes and asks for the present values without
 * waiting. Both kinds of answer go through Note, which records them in FAppearance, and then Tell,
 * which hands the result to the callback. FollowDesktopAppearance sets this up with
 * ApplyAppearance as the callback, provided there is an application and a bus.
 */
#include "vcl/qt/DesktopAppearance.h"

#include "vcl/qt/DBusCalls.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <utility>

namespace Vcl {
namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString GnomeAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");

using TNamespaces = QMap<QString, QVariantMap>;

// Variants arrive wrapped once more by some portals' Read, and structures
// as arguments still to be read.
QVariant Unwrapped(QVariant Value)
{
    while (Value.userType() == qMetaTypeId<QDBusVariant>())
        Value = Value.value<QDBusVariant>().variant();
    return Value;
}

// accent-color: (ddd), each from 0 to 1; out of that range where the user
// chose none.
QColor AccentOf(const QVariant &Value)
{
    // A structure arrives as a QDBusArgument; reading any other type as one makes no sense, so it
    // yields an invalid color, which stands for no accent.
    if (Value.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const QDBusArgument argument = Value.value<QDBusArgument>();
    double red = -1;
    double green = -1;
    double blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    // One channel out of range is enough to refuse the color. A NaN fails both comparisons and is
    // refused too.
    const auto valid = [](double Channel) { return Channel >= 0.0 && Channel <= 1.0; };
    if (!valid(red) || !valid(green) || !valid(blue))
        return {};
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

// Whether a session bus was named or is where one is looked for: without
// either, asking for it would start one.
bool SessionBusGiven()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

TDesktopAppearance::TDesktopAppearance(const QDBusConnection &Bus, std::function<void(const TAppearance &)> OnChange,
                                       QObject *Parent)
    : QObject(Parent), FBus(Bus), FOnChange(std::move(OnChange))
{
    // Without this registration the reply could not be read as a map of maps in Answered.
    qDBusRegisterMetaType<TNamespaces>();
    // Subscribing comes before asking, so a change made while the question is under way is not
    // missed.
    FBus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(SettingChanged(QDBusMessage)));
    // The list of namespaces is wrapped in a single QVariant because ReadAll takes one argument,
    // an array of strings.
    QDBusMessage call = MethodCall(PortalService, PortalPath, SettingsInterface, QStringLiteral("ReadAll"),
                                   {QVariant(QStringList{AppearanceNamespace, GnomeAccessibility})});
    // The watcher belongs to this object, so it goes away with it and a late answer finds no one
    // to call.
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TDesktopAppearance::Answered);
}

void TDesktopAppearance::Answered(QDBusPendingCallWatcher *Watcher)
{
    // The watcher is still sending its signal, so it cannot be deleted on the spot.
    Watcher->deleteLater();
    const QDBusPendingReply<TNamespaces> reply = *Watcher;
    if (reply.isError())
        return; // no portal, or one without settings: nothing changes
    const TNamespaces namespaces = reply.value();
    for (auto space = namespaces.cbegin(); space != namespaces.cend(); ++space)
        for (auto setting = space->cbegin(); setting != space->cend(); ++setting)
            Note(space.key(), setting.key(), setting.value());
    // Told once, after all values are in, so the callback does not see a half-read appearance.
    Tell();
}

void TDesktopAppearance::SettingChanged(const QDBusMessage &Message)
{
    const QVariantList arguments = Message.arguments();
    // The arguments are namespace, key and value. The order of the tests matters: Note may index
    // them only when there are three, and a setting it does not know causes no call.
    if (arguments.size() == 3 && Note(arguments[0].toString(), arguments[1].toString(), arguments[2]))
        Tell();
}

// Records one setting and returns whether it was one of those followed, even if its value is the
// same as before.
bool TDesktopAppearance::Note(const QString &Namespace, const QString &Key, const QVariant &Value)
{
    const QVariant value = Unwrapped(Value);
    if (Namespace == AppearanceNamespace && Key == QLatin1String("color-scheme")) {
        // A value that is not a number reads as 0 and so ends as NoPreference, like any number but
        // 1 and 2.
        const uint scheme = value.toUInt();
        FAppearance.Scheme = scheme == 1   ? TAppearance::Dark
                             : scheme == 2 ? TAppearance::Light
                                           : TAppearance::NoPreference;
    } else if (Namespace == AppearanceNamespace && Key == QLatin1String("contrast")) {
        FPortalContrast = value.toUInt() == 1;
    } else if (Namespace == AppearanceNamespace && Key == QLatin1String("accent-color")) {
        FAppearance.Accent = AccentOf(value);
    } else if (Namespace == GnomeAccessibility && Key == QLatin1String("high-contrast")) {
        FGnomeHighContrast = value.toBool();
    } else {
        return false;
    }
    // The two sources are kept apart, so that one turning off does not hide the other: with the
    // portal's contrast on and GNOME's off, the result stays on.
    FAppearance.HighContrast = FPortalContrast || FGnomeHighContrast;
    return true;
}

void TDesktopAppearance::Tell()
{
    if (FOnChange)
        FOnChange(FAppearance);
}

void FollowDesktopAppearance()
{
    // The application is tested first because it becomes the parent below, and the bus is only
    // asked for once one is known to be there.
    if (!QCoreApplication::instance() || !SessionBusGiven())
        return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // It goes with the application, which owns it.
    new TDesktopAppearance(bus, ApplyAppearance, QCoreApplication::instance());
}

} // namespace Vcl
