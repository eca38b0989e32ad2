// A stand-in for an input-method framework on a private D-Bus, for the
// ImeName tests: fcitx5's controller or IBus, with the input methods given
// on the command line. It answers what the library asks and records the
// switches it is told to make; its own method test.Fake.Calls returns them.
// As fcitx5, the first input method given is the keyboard layout and the
// current one is the group's default: the program's input context starts
// inactive, showing the layout, and shows the default while active.
// A busy daemon that answers too late is one that leaves a call unanswered:
// --unanswered=<method>@<n> leaves the n-th call of that method (D-Bus
// member: Get for IBus's properties) without a reply.
//
// Usage: fake_inputmethods fcitx5|ibus <current id> [<id>=<name>]...
//        [--unanswered=<method>@<n>]...
// It connects to DBUS_SESSION_BUS_ADDRESS and prints "ready" once it owns
// its name.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

struct TMethod
{
    QString Id;
    QString Name;
};

} // namespace

Q_DECLARE_METATYPE(TMethod)

namespace {

// fcitx5 lists its input methods as a(ssssssb): unique name, name, native
// name, icon, label, language, configurable.
QDBusArgument &operator<<(QDBusArgument &Argument, const TMethod &Method)
{
    Argument.beginStructure();
    Argument << Method.Id << Method.Name << Method.Name << QString() << QString() << QStringLiteral("zh_CN") << false;
    Argument.endStructure();
    return Argument;
}

const QDBusArgument &operator>>(const QDBusArgument &Argument, TMethod &Method)
{
    QString nativeName, icon, label, language;
    bool configurable = false;
    Argument.beginStructure();
    Argument >> Method.Id >> Method.Name >> nativeName >> icon >> label >> language >> configurable;
    Argument.endStructure();
    return Argument;
}

class TFake : public QDBusVirtualObject
{
public:
    TFake(bool IBus, QString Current, QList<TMethod> Methods, QStringList Unanswered)
        : FIBus(IBus), FCurrent(std::move(Current)), FMethods(std::move(Methods)), FUnanswered(std::move(Unanswered))
    {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &Message, const QDBusConnection &Bus) override
    {
        const QString member = Message.member();
        const QVariantList arguments = Message.arguments();
        if (FUnanswered.contains(member + QLatin1Char('@') + QString::number(++FCallsOf[member])))
            return true;
        QVariantList reply;
        if (member == QLatin1String("Calls")) {
            reply << FCalls;
        } else if (member == QLatin1String("CurrentInputMethod")) {
            reply << (FActive || FMethods.isEmpty() ? FCurrent : FMethods.constFirst().Id);
        } else if (member == QLatin1String("State")) {
            reply << (FActive ? 2 : 1);
        } else if (member == QLatin1String("Activate") || member == QLatin1String("Deactivate")) {
            FActive = member == QLatin1String("Activate");
        } else if (member == QLatin1String("AvailableInputMethods")) {
            reply << QVariant::fromValue(Fcitx5List());
        } else if (member == QLatin1String("SetCurrentIM") || member == QLatin1String("SetGlobalEngine")) {
            const QString id = arguments.value(0).toString();
            FCalls << member + QLatin1Char(' ') + id;
            // fcitx5: the layout deactivates the context, any other method
            // becomes the default and activates it.
            FActive = FMethods.isEmpty() || FMethods.constFirst().Id != id;
            if (FActive)
                FCurrent = id;
        } else if (member == QLatin1String("Get") && arguments.value(1) == QLatin1String("Engines")) {
            reply << QVariant::fromValue(QDBusVariant(QVariant::fromValue(IBusEngines())));
        } else if (member == QLatin1String("Get") && arguments.value(1) == QLatin1String("GlobalEngine")) {
            reply << QVariant::fromValue(QDBusVariant(QVariant::fromValue(IBusEngine({FCurrent, NameOf(FCurrent)}))));
        } else {
            return false;
        }
        Bus.send(Message.createReply(reply));
        return true;
    }

private:
    QString NameOf(const QString &Id) const
    {
        for (const TMethod &method : FMethods)
            if (method.Id == Id)
                return method.Name;
        return {};
    }

    QList<TMethod> Fcitx5List() const { return FMethods; }

    static QDBusArgument IBusEngine(const TMethod &Method)
    {
        QDBusArgument engine;
        engine.beginStructure();
        engine << QStringLiteral("IBusEngineDesc") << QVariantMap() << Method.Id << Method.Name
               << QStringLiteral("description") << QStringLiteral("zh_CN");
        engine.endStructure();
        return engine;
    }

    QDBusArgument IBusEngines() const
    {
        QDBusArgument engines;
        engines.beginArray(qMetaTypeId<QDBusVariant>());
        for (const TMethod &method : FMethods)
            engines << QDBusVariant(QVariant::fromValue(IBusEngine(method)));
        engines.endArray();
        return engines;
    }

    bool FIBus;
    QString FCurrent;
    QList<TMethod> FMethods;
    QStringList FUnanswered;
    QHash<QString, int> FCallsOf;
    bool FActive = false;
    QStringList FCalls;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<TMethod>();
    qDBusRegisterMetaType<QList<TMethod>>();
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: fake_inputmethods fcitx5|ibus <current id> [<id>=<name>]... "
                             "[--unanswered=<method>@<n>]...\n");
        return 2;
    }
    const bool ibus = arguments[1] == QLatin1String("ibus");
    const QString unansweredOption = QStringLiteral("--unanswered=");
    QList<TMethod> methods;
    QStringList unanswered;
    for (const QString &argument : arguments.mid(3)) {
        if (argument.startsWith(unansweredOption))
            unanswered << argument.mid(unansweredOption.size());
        else
            methods.append({argument.section(QLatin1Char('='), 0, 0), argument.section(QLatin1Char('='), 1)});
    }

    TFake fake(ibus, arguments[2], methods, unanswered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = ibus ? QStringLiteral("/org/freedesktop/IBus") : QStringLiteral("/controller");
    const QString service = ibus ? QStringLiteral("org.freedesktop.IBus") : QStringLiteral("org.fcitx.Fcitx5");
    if (!bus.registerVirtualObject(path, &fake) || !bus.registerVirtualObject(QStringLiteral("/fake"), &fake) ||
        !bus.registerService(service)) {
        std::fprintf(stderr, "fake_inputmethods: cannot serve %s on the bus\n", qPrintable(service));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
